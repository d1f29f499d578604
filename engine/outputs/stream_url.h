// When two stream URLs name the same stream. Lists of stream URLs (the URL
// file, the command server's four, the stream page's rows) hold a stream
// once, as the server takes one publish of a stream: a second slot for it
// would be refused there and keep another URL out. One rule for the engine
// and the UI process, so that both count the same streams.
#pragma once

// The scheme and the host compared without case (as a resolver takes them),
// the port as given or the scheme's default (1935 for rtmp), the rest (the
// application, the stream key, a query) exactly, as the server tells keys
// apart by case; slashes at the end do not count. A text without "://" is
// compared as it is. Null counts as an empty text.
bool stream_url_same(const char* a, const char* b);
