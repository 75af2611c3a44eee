#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class TBFile;

// A stored record kept as its byte image: fields are read and written in place
// (little-endian), so bytes the program never sets survive a rewrite.
template <size_t N> struct RecordImage {
    static constexpr size_t kSize = N;
    uint8_t bytes[N] = {};

    char *Data() { return reinterpret_cast<char *>(bytes); }
    const char *Data() const { return reinterpret_cast<const char *>(bytes); }

    int32_t Int32(size_t offset) const {
        uint32_t v = uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                     uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
        return static_cast<int32_t>(v);
    }
    void SetInt32(size_t offset, int32_t value) {
        uint32_t v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    int16_t Int16(size_t offset) const {
        return static_cast<int16_t>(uint16_t(bytes[offset]) | uint16_t(bytes[offset + 1]) << 8);
    }
    void SetInt16(size_t offset, int16_t value) {
        uint16_t v = static_cast<uint16_t>(value);
        bytes[offset] = static_cast<uint8_t>(v);
        bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    // A text field of `width` bytes: its text up to the first NUL, never past the field.
    size_t TextLength(size_t offset, size_t width) const {
        const void *nul = std::memchr(bytes + offset, 0, width);
        return nul ? static_cast<const uint8_t *>(nul) - (bytes + offset) : width;
    }
    // Copies the field's text, cut to fit and always terminated, into out (room bytes).
    void CopyText(size_t offset, size_t width, char *out, size_t room) const {
        if (room == 0)
            return;
        size_t n = TextLength(offset, width);
        if (n > room - 1)
            n = room - 1;
        std::memcpy(out, bytes + offset, n);
        out[n] = '\0';
    }
    // Stores a text into the field, cut to width - 1 bytes, the rest of the field zeroed.
    void SetText(size_t offset, size_t width, const char *text) {
        size_t n = text ? std::strlen(text) : 0;
        if (n > width - 1)
            n = width - 1;
        std::memset(bytes + offset, 0, width);
        if (n)
            std::memcpy(bytes + offset, text, n);
    }
};

struct UserLog;

// The key descriptions (TableKey::Preset) of the two tables: GROUP by the group number at
// offset 4; USERS by the group number at offset 8, then the user number at offset 4.
constexpr int kGroupKeyPreset = 0;
constexpr int kUserKeyPreset = 1;

// One record of the USERS table: 148 bytes. Key (preset 1): group, then user.
struct UserRecord : RecordImage<148> {
    enum Offset : size_t {
        kRecordSize = 0, kUserNo = 4, kGroupNo = 8, kUserName = 12, kLevelNo = 36, kStartLevel = 40,
        kReserved44 = 44, kStepNo = 48, kRetryState = 52, kTotalSteps = 56, kFirstStep = 60,
        kEvalCounter = 64, kTrainingState = 68, kScore = 72, kMaxScore = 76, kTrainingLog = 80,
        kStepStart = 84, kListMark = 88, kPassword = 90, kDiagMode = 112, kUnused114 = 114,
        kHighestLevel = 116, kReserved120 = 120
    };
    static constexpr size_t kUserNameWidth = 24, kPasswordWidth = 22, kReserved120Width = 28;

    // The blank trainee record: size 148, user 1, group 1, level 1, start level 1, reserved 1,
    // evaluations -1, highest level 1, everything else 0.
    static UserRecord Blank();

#define SORBANE_INT32_FIELD(Name)                                                                  \
    int32_t Name() const { return Int32(k##Name); }                                                \
    void Set##Name(int32_t v) { SetInt32(k##Name, v); }
    SORBANE_INT32_FIELD(RecordSize)
    SORBANE_INT32_FIELD(UserNo)
    SORBANE_INT32_FIELD(GroupNo)
    SORBANE_INT32_FIELD(LevelNo)
    SORBANE_INT32_FIELD(StartLevel)
    SORBANE_INT32_FIELD(Reserved44)
    SORBANE_INT32_FIELD(StepNo)
    SORBANE_INT32_FIELD(RetryState)
    SORBANE_INT32_FIELD(TotalSteps)
    SORBANE_INT32_FIELD(FirstStep)
    SORBANE_INT32_FIELD(EvalCounter)
    SORBANE_INT32_FIELD(TrainingState)
    SORBANE_INT32_FIELD(Score)
    SORBANE_INT32_FIELD(MaxScore)
    SORBANE_INT32_FIELD(StepStart)
    SORBANE_INT32_FIELD(HighestLevel)
    int16_t ListMark() const { return Int16(kListMark); }
    void SetListMark(int16_t v) { SetInt16(kListMark, v); }
    int16_t DiagMode() const { return Int16(kDiagMode); }
    void SetDiagMode(int16_t v) { SetInt16(kDiagMode, v); }

    // The name, at most 23 characters with its NUL; the password as stored (scrambled), at
    // most 21 characters with its NUL. Both are copied bounded and always terminated.
    void UserName(char *out, size_t room) const { CopyText(kUserName, kUserNameWidth, out, room); }
    void SetUserName(const char *name) { SetText(kUserName, kUserNameWidth, name); }
    void Password(char *out, size_t room) const { CopyText(kPassword, kPasswordWidth, out, room); }
    void SetPassword(const char *scrambled) { SetText(kPassword, kPasswordWidth, scrambled); }
    bool HasPassword() const { return bytes[kPassword] != 0; }

    // The running training's log. It lives beside the image, never in it: the stored
    // TrainingLog field keeps the bytes it was read with.
    UserLog *TrainingLog = nullptr;
    // Frees the running training's log (closing its score file) and clears the pointer.
    void FreeLog();
};

// One record of the GROUP table: 96 bytes. Key (preset 0): the group number.
struct GroupRecord : RecordImage<96> {
    enum Offset : size_t { kRecordSize = 0, kGroupNo = 4, kGroupName = 8, kReserved36 = 36, kReserved40 = 40 };
    static constexpr size_t kGroupNameWidth = 28;

    // The blank group record: size 96, group 1, everything else 0.
    static GroupRecord Blank();

    SORBANE_INT32_FIELD(RecordSize)
    SORBANE_INT32_FIELD(GroupNo)
#undef SORBANE_INT32_FIELD
    void GroupName(char *out, size_t room) const { CopyText(kGroupName, kGroupNameWidth, out, room); }
    void SetGroupName(const char *name) { SetText(kGroupName, kGroupNameWidth, name); }
};

// A running training's per-level and per-step results, and the file object through which
// its score file is written and read.
struct UserLog {
    static constexpr int kSlots = 1024;
    static constexpr int kLevels = 2; // levels 1 and 2
    UserLog();
    ~UserLog(); // closes and frees the score file object
    UserLog(const UserLog &) = delete;
    UserLog &operator=(const UserLog &) = delete;

    int32_t StepsPerLevel[2] = {};
    int32_t LevelState[2] = {}; // -1: level done
    int32_t Result[kSlots];     // -1: not answered
    int32_t Points[kSlots] = {};
    int32_t Penalty[kSlots] = {};
    int32_t Seconds[kSlots] = {};
    int32_t Visits[kSlots] = {};
    int32_t Status[kSlots] = {}; // 2: answered
    std::unique_ptr<TBFile> ScoreFileObject;

    // Reads a score file of `totalSteps` slots (1 to 1023) into the log through its file object
    // (an existing binary file; a file shorter than the layout leaves the rest as it was).
    // False, with nothing read, when the count is out of range or the file does not open.
    bool ReadScore(const char *path, int32_t totalSteps);
};
