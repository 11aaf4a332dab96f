#pragma once

// The altitude classes a new site is given in the dive editor's new-site
// panel and in the site editor.

#include <QString>

#include <utility>
#include <vector>

// Key, then chip label.
const std::vector<std::pair<QString, QString>> &altitudeClasses();
