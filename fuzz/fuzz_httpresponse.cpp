// pellnor's HTTP response reader on any bytes, as a server or anyone on the path may send them:
// no crash, no body past the cap, and the same answer however the bytes are cut into reads.
#include "httpresponse.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 Cap = 2048; // small, so that inputs reach it

[[noreturn]] void fuzzFailure(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

struct Outcome
{
    HttpResponse::State state;
    int status;
    QByteArray body;
    QByteArray contentLength;
    QByteArray transferEncoding;
};

// Feeds `bytes` in reads of `step` bytes (all at once for 0), then the end of the stream if asked.
Outcome read(const QByteArray& bytes, qsizetype step, bool closed)
{
    HttpResponse response(Cap);
    HttpResponse::State state = HttpResponse::State::Incomplete;
    if (step == 0) {
        state = response.feed(bytes);
    } else {
        for (qsizetype at = 0; at < bytes.size(); at += step)
            state = response.feed(bytes.mid(at, step));
    }
    if (closed)
        state = response.endOfStream();
    return {state, response.status(), response.body(), response.header("content-length"),
            response.header("transfer-encoding")};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the reads (1 to 16 bytes each) and whether the connection ends.
    const qsizetype step = (data[0] & 0x0F) + 1;
    const bool closed = (data[0] & 0x10) != 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const Outcome whole = read(bytes, 0, closed);
    const Outcome pieces = read(bytes, step, closed);

    for (const Outcome* outcome : {&whole, &pieces}) {
        if (outcome->state != HttpResponse::State::Complete)
            continue;
        if (outcome->body.size() > Cap)
            fuzzFailure("a body larger than the cap");
        if (outcome->status < 200 || outcome->status > 999)
            fuzzFailure("an interim or invalid status as the answer");
        const bool chunked = outcome->transferEncoding.toLower().contains("chunked");
        bool ok = false;
        const qint64 length = outcome->contentLength.toLongLong(&ok);
        if (ok && !chunked && outcome->body.size() != length)
            fuzzFailure("a body of another length than Content-Length says");
        // Without a length or chunks the body runs until the connection ends.
        const bool bodiless = outcome->status == 204 || outcome->status == 304;
        if (outcome->contentLength.isNull() && !chunked && !bodiless && !closed)
            fuzzFailure("an answer without framing complete before the end of the stream");
    }
    // Bytes beyond the cap may break one reading and not the other (the answer may be complete
    // before them); within it, how the bytes were cut must not matter.
    if (bytes.size() <= Cap) {
        if (whole.state != pieces.state)
            fuzzFailure("the state depends on how the bytes were cut");
        if (whole.state == HttpResponse::State::Complete &&
            (whole.status != pieces.status || whole.body != pieces.body))
            fuzzFailure("the answer depends on how the bytes were cut");
    }
    return 0;
}
