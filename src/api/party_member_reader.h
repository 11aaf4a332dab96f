#pragma once

// Reading a party member with its texts in the block of the record it belongs
// to (a dive summary reads its party this way).

#include "api/dive_detail.h"
#include "api/record_texts.h"

PartyMember readPartyMember(const boost::json::object &json, json::RecordTexts &texts);
