#pragma once
#include <cstdint>

#include "store/TableKey.h"

// Table objects over the record engine. isamCall keeps a table's path in its parts, the open
// file number, the key description and the last error message; ioIsam is the local table.
class isamCall {
public:
    // Called with (open: 1 or 0, the table) before Close, Flush, Read, Rewrite and Start.
    using Hook = void (*)(int open, isamCall *table);

    isamCall();
    ~isamCall();
    isamCall(const isamCall &) = delete;
    isamCall &operator=(const isamCall &) = delete;

    // The runtime's text for its error numbers, the engine's for 100 to 134, "" otherwise.
    static const char *ErrorText(int errorNumber);
    // The caller's text (printf format and arguments, at most 1024 characters), " : " and the
    // text of iserrno; the error text alone for an empty or null format. The text stays owned
    // by the object until the next message.
    const char *ErrorMessage(const char *format, ...) __attribute__((format(printf, 2, 3)));

    bool IsOpen() const { return fileNumber >= 0; }
    const char *Drive() const { return drive; }
    const char *FileName() const { return fileName; }
    const char *Folder() const { return folder; }
    const char *Path() const { return path; }
    TableKey &Key() { return key; }

    int32_t fileNumber;     // -1 while closed
    char drive[3];          // "C:" or empty
    char fileName[256];     // name without folder and extension
    char folder[256];       // directory without drive and trailing separator
    char path[260];         // drive, directory and name: the engine's base name
    uint8_t dataMissing;    // 1 when the last open found no data file
    int32_t openMode;       // the mode of the last open
    int32_t lastError;      // 0 after each operation; iserrno after ErrorMessage
    char *lastMessage;      // owned
    Hook hook;
    TableKey key;

protected:
    void RunHook();
};

class ioIsam : public isamCall {
public:
    ioIsam() = default;
    ~ioIsam();

    // Every operation gives the engine call's result (-1 with iserrno set); on a closed table
    // -1 without an engine call and without touching iserrno.
    int Open(const char *path, int mode);
    // Opens an existing file set, or builds one when recordLength is not 0.
    int OpenOrBuild(const char *path, int recordLength, int mode);
    int Build(const char *baseName, int recordLength, int mode);
    int OpenFile(const char *baseName, int mode);
    int Close();
    int Erase(const char *baseName);
    int Flush();
    // Key length 0: the whole key.
    int Start(int keyLength, char *record, int mode);
    int Read(char *record, int mode);
    int Rewrite(char *record);
};
