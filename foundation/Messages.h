#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/CatalogueFormat.h"
#include "foundation/MessageArgs.h"
#include "foundation/TArray.h"

class TBFile;

// Reader of one numbered message catalogue (see CatalogueFormat.h). It reads the index once,
// returns each entry on demand (unscrambled and compared with the check value stored with it;
// one positioned read per entry), can keep entries in memory, expands
// references, placeholders and conversions, and parses markup into spans.
//
// Callers read `state` and `messageCount`, and set the scramble key (header[1]), `checkModulus`,
// `debug`, `options`, `redirectName` and `conversionLine` directly; every Open resets all but
// `debug`. Results of GetRaw and GetText live in the reader's text buffer until the next call
// of either.
class TMessages {
public:
    enum State : int32_t { STATE_OPEN = 0, STATE_CLOSED = 1, STATE_NO_PROGRAM_PATH = 2, STATE_CORRUPT = 3 };
    static constexpr uint8_t OPT_NO_MARKUP = 1;    // GetText leaves the markup in the text
    static constexpr uint8_t OPT_KEEP_CR = 2;      // the CR of CR LF pairs stays
    static constexpr uint8_t OPT_SHOW_NUMBERS = 4; // every text is its message number
    static constexpr size_t NAME_SIZE = 256;
    static constexpr size_t REDIRECT_SIZE = 260;
    static constexpr size_t FONT_SIZE = 24;
    static constexpr size_t FONT_CHARS = 20;
    static constexpr size_t MARKUP_FONT_CHARS = 128;
    static constexpr uint32_t BUFFER_SIZE = 1024;

    TMessages(const char *path, int32_t checkModulus);
    // The program's own path with its extension replaced by ".MSG".
    explicit TMessages(int32_t checkModulus);
    ~TMessages();
    TMessages(const TMessages &) = delete;
    TMessages &operator=(const TMessages &) = delete;

    bool Open(const char *path, int32_t checkModulus);
    void Close();

    const char *GetRaw(uint32_t n);
    uint32_t EntryLength(uint32_t n) const;

    void Cache(uint32_t n);
    void CacheAll();
    void Uncache(uint32_t n);
    void UncacheAll();

    // The formats in use become a caller's null-terminated table (kept alive by the caller).
    void SetArgFormats(const char *const *table);
    void LoadArgFormats();
    bool FindTrailer(int32_t id);
    bool CheckVersion(int major, int minor);
    void ReportError(const char *caption, int code);
    static void RemoveCR(char *text);
    void GrowBuffer(uint32_t length);
    static char *GrowText(char *text, uint32_t length);
    void SetFont(int32_t style, int32_t colour, int32_t size, const char *name);

    // Message n expanded: references, then placeholders %1 to %F with the arguments (each
    // formatted by its conversion of the message's argument format) and conversions, then
    // markup (unless OPT_NO_MARKUP). A placeholder without an argument inserts nothing.
    template <typename... A>
    const char *GetText(uint32_t n, const A &...args)
    {
        const MsgArg list[] = {MsgArg(args)..., MsgArg("")};
        return GetTextArgs(n, list, sizeof...(A));
    }
    const char *GetTextArgs(uint32_t n, const MsgArg *args, size_t count);

    // Message n with its references resolved, as a new[] block the caller deletes.
    char *Expand(uint32_t n);
    // Message n of another catalogue into the other text; its length, 0 when unreadable.
    uint32_t ReadForeign(const char *path, int32_t n);
    // The conversion at `text` ("%#[") into the other text; its length, 0 when none.
    uint32_t Convert(const char *text);
    // The i-th conversion (from 1) of message n's argument format, and its kind.
    ArgKindType ArgKind(uint32_t n, std::string &conversion, unsigned i) const;

    // Markup: strips the codes in place, records the spans, returns `text`.
    char *ParseMarkup(char *text);
    const char *SpanFont(uint32_t start);
    uint32_t SpanColour(uint32_t start);
    uint32_t SpanStyle(uint32_t start);
    uint32_t SpanCount() const { return spanStarts.Count(); }
    uint32_t SpanStart(uint32_t i) { return spanStarts.At(static_cast<int32_t>(i)); }
    uint32_t SpanLength(uint32_t i) { return spanLengths.At(static_cast<int32_t>(i)); }

    int32_t ScrambleKey() const { return static_cast<int32_t>(header[1]); }
    void SetScrambleKey(int32_t key) { header[1] = static_cast<uint32_t>(key); }
    const char *OtherText() const { return otherText ? otherText : ""; }
    const TBFile *File() const { return file; }

    // The fields, in the order of the catalogue reader's layout.
    TArray<unsigned int> spanStarts{10};
    TArray<unsigned int> spanLengths{10};
    TBFile *file = nullptr;
    uint32_t header[6] = {};
    int32_t trailerId = 0;
    uint32_t trailerLength = 0;
    char *textBuffer = nullptr;
    char nameScratch[NAME_SIZE] = {};
    char redirectName[REDIRECT_SIZE] = {};
    char *otherText = nullptr;
    uint32_t *offsets = nullptr;
    int32_t state = STATE_CLOSED;
    uint8_t debug = 0;
    char *trailerFormats[catalogue::kMaxFormats + 1] = {};
    const char *const *formatTable = nullptr;
    uint32_t formatCount = 0;
    uint32_t longestEntry = 0;
    uint32_t messageCount = 0;
    uint32_t bufferSize = 0;
    int32_t checkModulus = 0;
    uint8_t options = 0;
    TArray<unsigned int> *cacheKeys = nullptr;
    TArray<char *> cachedTexts{10};
    TArray<unsigned int> spanAttributes{10};
    TArray<char *> spanFonts{10};
    int32_t defaultStyle = 0;
    int32_t defaultColour = 0;
    int32_t defaultSize = 8;
    char defaultFont[FONT_SIZE] = {};
    int32_t conversionLine = 0;

private:
    bool OpenChain(const char *path, int32_t checkModulus, int depth);
    bool ReadIndex();
    void SetText(const char *text, size_t length);
    void FreeTrailerFormats();
    void FreeSpanFonts();
    const char *BaseName(char *buffer) const;

    int64_t fileSize_ = 0;
    char *trailerBlock_ = nullptr;          // holds the trailer formats
    std::vector<int32_t> cachePosition_;  // message -> position in the cache lists, -1 if none
    std::vector<char *> ownedFonts_;      // font names recorded by the last parse
};

// The name up to its last '.', in a buffer of 256 characters; empty without a '.'.
char *FileBaseName(const char *name, char *buffer);
