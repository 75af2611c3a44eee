#include "foundation/Logerr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

TLogerr::TLogerr() : TBFile(new ioBFile) {}

TLogerr::TLogerr(const char *path, int mode, char sep) : TBFile(new ioBFile) {
    Open(path, mode, sep);
}

TLogerr::~TLogerr() = default; // the TBFile part closes and frees the stream

bool TLogerr::Open(const char *path, int mode, char sep, const char *inFolder) {
    const int openMode = mode & ~BF_AT_END;
    const bool ok = inFolder ? OpenIn(path, inFolder, openMode, 64)
                             : TBFile::Open(path, openMode, 64);
    if (!ok && IsOpen())
        return false; // refused before anything changed: the open file stays as it was
    longestLine = MIN_LONGEST_LINE;
    IndexLines(sep);
    return opened != 0;
}

// The list's own growth adds ten slots and copies it whole each time, which makes a long
// trace log take minutes to index: a full list is rebuilt with twice its room instead.
void TLogerr::AppendOffset(int32_t offset) {
    const uint32_t count = lineOffsets.Count();
    if (count > 0 && count == lineOffsets.Capacity()) {
        std::vector<int32_t> kept(count);
        for (uint32_t i = 0; i < count; ++i)
            kept[i] = lineOffsets.At(static_cast<int32_t>(i));
        if (!lineOffsets.Init(count * 2))
            lineOffsets.Init(count + 10); // no memory for the double: the old growth
        for (int32_t value : kept)
            lineOffsets.Insert(static_cast<int32_t>(lineOffsets.Count()), value);
    }
    lineOffsets.Insert(static_cast<int32_t>(lineOffsets.Count()), offset);
}

void TLogerr::IndexLines(char sep) {
    separator = sep;
    currentLine = 1;
    lineOffsets.Clear();
    if (!opened || !IsOpen())
        return;
    platform::Stream *s = file->Handle();
    file->RunHook();
    if (s->Seek(0, SEEK_SET))
        AppendOffset(0);
    const int stop = static_cast<unsigned char>(sep);
    int64_t length = 0;
    auto measure = [this](int64_t withSeparator) {
        const int64_t needed = withSeparator + 1; // and the terminating NUL
        if (needed > longestLine)
            longestLine = needed > INT32_MAX ? INT32_MAX : static_cast<int>(needed);
    };
    for (int c; (c = s->GetChar()) != EOF;) {
        if (c != stop) {
            ++length;
            continue;
        }
        AppendOffset(static_cast<int32_t>(s->Tell()));
        measure(length + 1);
        length = 0;
    }
    if (length)
        measure(length + 1);
    s->ClearError();
    s->Seek(0, SEEK_SET);
    file->lastOperation = 1;
}

bool TLogerr::SeekLine(int n) {
    if (!IsOpen() || n <= 0 || n > LineCount())
        return false;
    currentLine = n;
    return Seek(lineOffsets.At(n - 1), 0);
}

bool TLogerr::ReadLine(char *buffer, int n) {
    if (!IsOpen() || !buffer || n < 0)
        return false;
    if (n == 0) {
        if (currentLine > LineCount())
            return false;
    } else if (!SeekLine(n)) {
        return false;
    }
    buffer[0] = '\0';
    TBFile::ReadLine(buffer, longestLine, separator);
    ++currentLine;
    return true;
}

bool TLogerr::WriteLine(const char *text) {
    if (!IsOpen() || !text)
        return false;
    // A copy: the caller's text (a literal, say) is never written to.
    std::string line(text);
    for (char &c : line)
        if (c == separator)
            c = ' ';
    line += separator;
    const int64_t position = file->Handle()->Tell();
    AppendOffset(static_cast<int32_t>(position));
    const bool written = Write(line.data(), static_cast<int32_t>(line.size()), 1);
    const bool flushed = Flush();
    return written && flushed;
}

bool TLogerr::Printf(const char *format, ...) {
    if (!format)
        return false;
    std::vector<char> text(std::strlen(format) + 1024);
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    if (length < 0)
        return false;
    return WriteLine(text.data()); // cut to the buffer by vsnprintf
}

std::string CtimeNow() {
    // Local time straight from the runtime (the program's replaceable clock is not used here).
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return "\n";
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n",
                  kDays[(local.tm_wday % 7 + 7) % 7], kMonths[(local.tm_mon % 12 + 12) % 12],
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    return text;
}

bool OpenTraceLog(TLogerr &log, const char *path) {
    if (!log.Open(path, 11, '\n'))
        return false;
    return log.Printf(">>%s", CtimeNow().c_str());
}

bool WriteTraceEnd(TLogerr &log) {
    return log.Opened() && log.Printf("<<%s", CtimeNow().c_str());
}
