#pragma once

// A name the diver or another diver wrote (a person, a site, a place, a
// group) as the text of a button, a check box or a menu entry. Qt reads "&"
// there as the mark of a shortcut letter and drops it, so "Jan & Els" would
// read "Jan  Els"; "&&" shows one "&".

#include <QString>

inline QString plainButtonText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}
