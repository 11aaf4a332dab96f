#pragma once

#include <QString>

// A text as one file or directory name that cannot reach outside its parent:
// ordinary ids and e-mail addresses stay as they are; "/", "%", blanks, control
// and other characters become %XX (their UTF-8 bytes), and so does a leading
// dot (no ".", "..", or hidden names). nameFromSafeFileName reverses it.
QString safeFileName(const QString &text);
QString nameFromSafeFileName(const QString &fileName);
// Whether a stored name is one plain file name (not empty, no "/", not "." or "..").
bool isPlainFileName(const QString &name);
