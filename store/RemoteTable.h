#pragma once
#include <cstdint>

#include "platform/net/ClientSocket.h"
#include "store/RemoteRequest.h"
#include "store/Table.h"

class TLogerr;

// A table on a table server, reached with one fixed-size packet per request over a blocking
// TCP connection; also fetches whole files from the server and sends them to it.
class rmIsam : public isamCall {
public:
    // Bounds of one exchange: waits that end without data, and replies with another
    // sequence number that are dropped. Past either the exchange fails.
    static constexpr int kMaxIdleWaits = 3;
    static constexpr int kMaxDroppedReplies = 16;
    // The error field after a failure of the connection itself (not connected, closed,
    // reset, no reply in time, a reply cut short).
    static constexpr int32_t kLinkError = -2;

    // Not connected; timeout is the length of one wait for a reply, in milliseconds, and
    // also bounds the connection's set-up.
    rmIsam(const char *address, int port, int timeoutMilliseconds);
    ~rmIsam();

    bool Connect();
    void Disconnect();
    bool Connected() const { return socket->Active(); }

    // The identification request with 63 bytes of text at the start of the data field.
    int SendText(const char *text);
    // ISOPEN of a server-side base name (at most 519 characters) with an open mode.
    int Open(const char *name, int mode);
    // ISREAD; on success the first recordSize bytes (at most 1024) of the reply's data go
    // to the record buffer, which is untouched otherwise.
    int Read(char *record, int recordSize, int mode);
    // ISREWCURR with the record in the data field, padded with zeros.
    int RewriteCurrent(const char *record, int recordSize);
    // ISSTART with the table's key description, the key length, the record and the mode.
    int Start(int keyLength, const char *record, int recordSize, int mode);
    // Fetches a server file into a local one in blocks of up to 1024 bytes. The blocks go to
    // a temporary file beside the local one, which replaces it only when the whole file has
    // arrived; otherwise the local file stays as it was. -1 on failure.
    int GetFile(const char *localPath, const char *serverName);
    // Sends a local file in blocks of 1024 bytes (the last one shorter); -1 for an empty
    // file, a file that does not open, or a failed block.
    int SendFile(const char *serverName, const char *localPath);
    // Sends the packet with that code and waits for the reply with the same sequence
    // number; the reply's result, or -1 (error field kLinkError) when none could be had.
    int Exchange(int code);
    // One line in the attached log, if any.
    void LogPacket(const char *direction, int bytes);
    // Attaches a request log, owned by the table from here on (null detaches).
    void AttachLog(TLogerr *newLog);

    RemoteRequest &Packet() { return packet; }
    platform::TClientSocket &Socket() { return *socket; }

    int32_t requestCounter = 0;
    int32_t timeoutCounter = 0;
    TLogerr *log = nullptr;
    int32_t timeout;
    platform::TClientSocket *socket;
    RemoteRequest packet;

private:
    void PutRecord(const char *record, int recordSize);
    void PutName(const char *name);
    bool replyArrived_ = false; // the last exchange ended with a matching reply
};
