#pragma once
#include <string>

#include "foundation/BFile.h"
#include "foundation/TArray.h"

// A text file read and written by lines: opening indexes where every line starts, so that
// lines can be read by number as well as in sequence. Also the trace log.
class TLogerr : public TBFile {
public:
    static constexpr int MIN_LONGEST_LINE = 1024;

    TLogerr(); // closed; opened later with Open
    TLogerr(const char *path, int mode, char separator);
    ~TLogerr();

    // Opens (with folder: the name inside that folder) and indexes the file.
    bool Open(const char *path, int mode, char separator, const char *folder = nullptr);
    // n = 0: the next line in sequence; n > 0: line n. The buffer holds LongestLine() bytes.
    bool ReadLine(char *buffer, int n);
    bool SeekLine(int n);
    // Writes the text as one line (separators inside it written as blanks) and flushes.
    bool WriteLine(const char *text);
    bool Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));

    int LongestLine() const { return longestLine; }
    int LineCount() const { return static_cast<int>(lineOffsets.Count()); }
    int CurrentLine() const { return currentLine; }
    bool Opened() const { return opened != 0; }

    char separator = 0;
    int longestLine = 0;
    int currentLine = 0;
    TArray<int32_t> lineOffsets{10};

private:
    void IndexLines(char newSeparator);
    void AppendOffset(int32_t offset);
};

// The local date and time in the runtime's ctime form: "Wed Jun 30 21:49:08 1993\n".
std::string CtimeNow();

// Opens the trace log for appending (text, created when missing) and writes ">>" and the
// date and time; false when it cannot be opened.
bool OpenTraceLog(TLogerr &log, const char *path);
// Writes "<<" and the date and time when the trace log is open.
bool WriteTraceEnd(TLogerr &log);
