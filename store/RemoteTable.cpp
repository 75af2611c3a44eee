/*
 * Client side of the remote table protocol: each operation fills the shared packet and passes it
 * to Exchange, which sends it and waits for the reply with the same sequence number. The reply is
 * decoded into that same packet, so its fields hold the request before the call and the answer
 * after it. Exchange does not open the link, so Connect must have succeeded first. File transfers
 * repeat the exchange block by block, counting from 1.
 */
#include "store/RemoteTable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "foundation/BFile.h"
#include "foundation/Logerr.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Path.h"

namespace {

constexpr int kBlockSize = static_cast<int>(kRemoteDataSize);
constexpr int kModeNewBinary = BF_TRUNCATE | BF_BINARY;  // 144
constexpr int kModeReadBinary = BF_EXISTING | BF_BINARY; // 160
constexpr int kShare = 64;

// Keeps record copies inside the packet's data area: 1500 becomes 1024 and a negative size becomes
// 0.
int ClampSize(int size) { return size < 0 ? 0 : (size > kBlockSize ? kBlockSize : size); }

// The temporary file beside a local path: same folder, a name no file pattern of the
// program matches.
std::string TemporaryBeside(const std::string &path) {
    size_t nameStart = 0;
    for (size_t i = 0; i < path.size(); ++i)
        if (platform::IsPathSeparator(path[i]))
            nameStart = i + 1;
    // For "data/a.bin" in process 42 this gives "data/.~a.bin.42.part". Sharing the folder lets
    // the final rename stay on one file system, and the process number keeps two running clients
    // apart.
    return path.substr(0, nameStart) + ".~" + path.substr(nameStart) + "." +
           std::to_string(::getpid()) + ".part";
}

} // namespace

rmIsam::rmIsam(const char *address, int port, int timeoutMilliseconds)
    : timeout(timeoutMilliseconds),
      socket(new platform::TClientSocket(address ? address : "", port)), packet{} {
    socket->SetConnectTimeout(timeoutMilliseconds);
}

// The object owns both the socket and the attached log.
rmIsam::~rmIsam() {
    Disconnect();
    delete socket;
    delete log;
}

bool rmIsam::Connect() {
    if (!socket->Active())
        socket->Open();
    return socket->Active();
}

void rmIsam::Disconnect() {
    if (socket->Active())
        socket->Close();
}

void rmIsam::AttachLog(TLogerr *newLog) {
    // Ownership passes to this object. Attaching the same log again must not delete it, hence the
    // comparison.
    if (newLog != log)
        delete log;
    log = newLog;
}

void rmIsam::PutRecord(const char *record, int recordSize) {
    const int size = record ? ClampSize(recordSize) : 0;
    if (size)
        std::memcpy(packet.data, record, static_cast<size_t>(size));
    // Clears the rest of the area so that bytes of an earlier reply do not travel with a short
    // record; a null record sends all zeros.
    std::memset(packet.data + size, 0, kRemoteDataSize - static_cast<size_t>(size));
}

void rmIsam::PutName(const char *name) {
    std::memset(packet.name, 0, sizeof packet.name);
    // At most 519 characters are copied, so the last byte stays zero and the name is always
    // terminated.
    if (name)
        std::strncpy(packet.name, name, sizeof packet.name - 1);
}

int rmIsam::SendText(const char *text) {
    if (text)
        std::memcpy(packet.data, text, 63);
    return Exchange(remote::ISIDENT);
}

int rmIsam::Open(const char *name, int mode) {
    PutName(name);
    packet.parameter = mode;
    return Exchange(remote::ISOPEN);
}

int rmIsam::Read(char *record, int recordSize, int mode) {
    packet.parameter = mode;
    const int result = Exchange(remote::ISREAD);
    // A negative result leaves the caller's buffer untouched. At most 1024 bytes are filled,
    // however large the buffer is.
    if (result >= 0 && record)
        std::memcpy(record, packet.data, static_cast<size_t>(ClampSize(recordSize)));
    return result;
}

int rmIsam::RewriteCurrent(const char *record, int recordSize) {
    PutRecord(record, recordSize);
    return Exchange(remote::ISREWCURR);
}

int rmIsam::Start(int keyLength, const char *record, int recordSize, int mode) {
    // The key member must describe the wanted index before this call; its image is rebuilt from it
    // each time.
    EncodeKeyImage(key, packet.key);
    packet.length = keyLength;
    PutRecord(record, recordSize);
    packet.parameter = mode;
    return Exchange(remote::ISSTART);
}

int rmIsam::Exchange(int code) {
    // Lets GetFile tell a -1 sent by the server from a -1 caused by the link.
    replyArrived_ = false;
    packet.code = code;
    packet.result = -1;
    platform::TWinSocketStream stream(*socket, timeout);
    if (!socket->Active()) {
        packet.error = kLinkError;
        return -1;
    }
    const int32_t sequence = requestCounter++;
    packet.sequence = sequence;

    uint8_t wire[kRemoteRequestSize];
    EncodeRequest(packet, wire);
    const long written = stream.Write(wire, sizeof wire);
    LogPacket("SND", written < 0 ? 0 : static_cast<int>(written));
    if (written != static_cast<long>(sizeof wire)) {
        socket->Close(); // part of a packet may have gone: the link is out of step
        packet.error = kLinkError;
        return -1;
    }

    int idleWaits = 0;
    int dropped = 0;
    for (;;) {
        const int ready = stream.WaitForData(timeout);
        if (ready == 0) {
            // This counter runs on across calls, while idleWaits starts at zero for each exchange
            // and limits the silence to kMaxIdleWaits periods of the timeout.
            ++timeoutCounter;
            if (++idleWaits >= kMaxIdleWaits) {
                packet.error = kLinkError; // a late reply will be dropped by its number
                return -1;
            }
            continue;
        }
        // A negative wait result counts as zero bytes and so takes the same closing path as a
        // short read.
        const size_t got = ready > 0 ? stream.ReadFully(wire, sizeof wire) : 0;
        if (got != sizeof wire) {
            // Closed, reset or cut short: nothing more can be read in step.
            LogPacket("RCV", static_cast<int>(got));
            socket->Close();
            packet.error = kLinkError;
            return -1;
        }
        // The number is checked on the raw bytes, before decoding, so a stale reply cannot
        // overwrite the packet. If request 7 timed out and its reply arrives while 8 is waiting,
        // it is dropped and the wait goes on.
        if (static_cast<int32_t>(LoadLE32(wire)) != sequence) {
            if (log)
                log->Printf("Err : %02X %02X %02X %02X %02X %02X %02X %02X", wire[0], wire[1],
                            wire[2], wire[3], wire[4], wire[5], wire[6], wire[7]);
            // The link stays open here, because whole packets were read and the stream is still in
            // step.
            if (++dropped > kMaxDroppedReplies) {
                packet.error = kLinkError;
                return -1;
            }
            continue;
        }
        DecodeRequest(wire, packet);
        LogPacket("RCV", static_cast<int>(got));
        replyArrived_ = true;
        return packet.result;
    }
}

int rmIsam::GetFile(const char *localPath, const char *serverName) {
    // A rename depends on the folder's permissions, not the file's, so without this test a
    // read-only file could be replaced.
    if (!localPath || !*localPath || platform::IsReadOnly(localPath))
        return -1;
    // Blocks go to a temporary file, so an existing local file stays intact until the whole
    // transfer has succeeded.
    const std::string temporary = TemporaryBeside(localPath);
    TBFile file;
    if (!file.Open(temporary.c_str(), kModeNewBinary, kShare))
        return -1;
    const std::string name = serverName ? serverName : "";

    int32_t block = 1;
    int result = -1;
    int lastLength = -1; // bytes of the last block written; -1 before the first
    bool complete = false;
    for (;;) {
        // Each reply overwrites the packet's name, so it is put back for every block.
        PutName(name.c_str());
        packet.block = block;
        result = Exchange(remote::ISGETFILE);
        // A -1 counts as the end only after a short block. Lengths 1024, 300, -1 are complete;
        // after 1024, 1024, -1 the end cannot be told from an error, so the file is given up.
        if (result < 0) {
            // A server may answer past the end with -1 rather than with a length of 0.
            complete = replyArrived_ && lastLength >= 0 && lastLength < kBlockSize;
            break;
        }
        const int32_t length = packet.length;
        // A zero length at block 1 is also a complete transfer and leaves an empty local file.
        if (length == 0) {
            complete = true;
            break;
        }
        if (length < 0 || length > kBlockSize)
            break; // a reply the client cannot use
        packet.error = 0;
        // Cleared first so that a failed write does not report an older error; EIO stands in when
        // the write sets none.
        errno = 0;
        if (!file.Write(packet.data, length, 1)) {
            packet.error = errno ? errno : EIO;
            break;
        }
        lastLength = length;
        ++block;
    }
    // Closed before the rename, and its result counts, since buffered data may fail to reach the
    // disk only now.
    const bool closed = file.Close();
    const std::string temporaryReal = platform::ResolvePath(temporary);
    // The result can still be -1 when the server marked the end that way, so success is then
    // returned as 0.
    if (complete && closed &&
        std::rename(temporaryReal.c_str(), platform::ResolvePath(localPath).c_str()) == 0)
        return result >= 0 ? result : 0;
    std::remove(temporaryReal.c_str());
    return -1;
}

int rmIsam::SendFile(const char *serverName, const char *localPath) {
    if (!localPath || !*localPath)
        return -1;
    TBFile file;
    if (!file.Open(localPath, kModeReadBinary, kShare))
        return -1;
    const std::string name = serverName ? serverName : "";
    int32_t block = 1;
    int result = -1;
    for (;;) {
        // A file of 1500 bytes goes as block 1 with 1024 bytes and block 2 with 476; the next read
        // gives 0 and ends the loop without a closing packet.
        const int32_t got = file.Read(packet.data, kBlockSize, 1);
        packet.length = got;
        if (got <= 0)
            break;
        // The previous reply was decoded into this same area, so the tail after a short block is
        // cleared.
        std::memset(packet.data + got, 0, kRemoteDataSize - static_cast<size_t>(got));
        PutName(name.c_str());
        packet.block = block;
        result = Exchange(remote::ISSENDFILE);
        ++block;
        if (result < 0)
            break;
    }
    file.Close();
    return result;
}

void rmIsam::LogPacket(const char *direction, int bytes) {
    if (!log)
        return;
    // The extra byte guarantees a terminator, as a decoded name may fill all 520 bytes.
    char name[kRemoteNameSize + 1];
    std::memcpy(name, packet.name, kRemoteNameSize);
    name[kRemoteNameSize] = '\0';
    log->Printf("##%.24s#%s#%4d#%4ld#%2d#%2d#%3d#%4ld#%s##", CtimeNow().c_str(), direction, bytes,
                static_cast<long>(packet.sequence), packet.code, packet.result, packet.error,
                static_cast<long>(packet.block), name);
}
