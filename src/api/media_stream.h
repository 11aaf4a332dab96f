#pragma once

#include "api/video_file_cache.h"

#include <QString>

#include <QCoro/QCoroTask>

// A network address of a video and the headers to send with it.
struct MediaStream
{
    QString url;
    MediaHeaders headers;
};

// Where a stream that carries credentials is really served. A player that
// follows redirects would send the same headers to every hop, so a content
// route that redirects to another origin (signed storage addresses) is
// opened at its target, without the headers; within the API's own origin the
// headers stay. Streams without an Authorization header come back unchanged,
// and so does one whose probe fails (the player then reports the failure).
QCoro::Task<MediaStream> settleCredentialedStream(MediaStream stream);
