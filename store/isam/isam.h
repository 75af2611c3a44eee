#pragma once
// The record engine's call set: indexed-sequential record files with B-tree indexes and
// byte-range locks between processes. Every call returns -1 on failure with iserrno set
// (and iserrio holding the file-layer detail); see IsamErrorText for the texts.
#include <cstdint>

extern "C" {

// Open modes
enum {
    ISINPUT = 0x00,
    ISOUTPUT = 0x01,
    ISINOUT = 0x02,
    ISVARLEN = 0x10,   // variable-length records
    ISVARMARK = 0x20,  // with ISVARLEN: mark the file variable-length in its dictionary
    ISMASKED = 0x80,   // data slots carry index masks
    ISREADONLY = 0x100,
    ISAUTOLOCK = 0x200,
    ISMANULOCK = 0x400,
    ISEXCLLOCK = 0x800,
    ISOPENVAR = 0x8000 // isopen: open a variable-length file as such
};

// Read modes and their lock bits
enum {
    ISFIRST = 0,
    ISLAST = 1,
    ISNEXT = 2,
    ISPREV = 3,
    ISCURR = 4,
    ISEQUAL = 5,
    ISGREAT = 6,
    ISGTEQ = 7,
    ISLOCK = 0x100,
    ISWAIT = 0x400
};

// Key flags
enum {
    ISNODUPS = 0x00,
    ISDUPS = 0x01,
    DCOMPRESS = 0x02,
    LCOMPRESS = 0x04,
    TCOMPRESS = 0x08,
    TNULLPAD = 0x10,
    NULLKEY = 0x20,
    COMPRESS = 0x0E
};

// Key part types (low six bits of the type word); ISDESC sorts the part in reverse.
enum {
    CHARTYPE = 0,
    INTTYPE = 1,
    LONGTYPE = 2,
    DOUBLETYPE = 3,
    FLOATTYPE = 4,
    NINTTYPE = 5,
    NLONGTYPE = 6,
    STRINGTYPE = 7,
    ISDESC = 0x80
};

// Error numbers
enum {
    EDUPL = 100,
    ENOTOPEN = 101,
    EBADARG = 102,
    EBADKEY = 103,
    ETOOMANY = 104,
    EBADFILE = 105,
    ENOTEXCL = 106,
    ELOCKED = 107,
    EKEXISTS = 108,
    EPRIMKEY = 109,
    EENDFILE = 110,
    ENOREC = 111,
    ENOCURR = 112,
    EFLOCKED = 113,
    EFNAME = 114,
    ENOPRIMARY = 127,
    ELOCKTABLE = 134
};

enum { ISAM_MAXPARTS = 10, ISAM_ENGINEPARTS = 8, ISAM_MAXKEYLEN = 256 };

struct KeyPart {
    int16_t start;  // byte offset in the record
    int16_t length;
    int16_t type;   // bits 0-5 the type, 0x80 descending, high byte the null byte (NULLKEY)
};

// The published key description (72 bytes).
struct KeyDescription {
    int16_t flags;
    int16_t partCount;
    KeyPart parts[ISAM_MAXPARTS];
    int16_t keyLength; // filled in by the engine
    int32_t rootNode;  // filled in by the engine
};

extern int32_t isrecnum;
extern int32_t isreclen;
extern int32_t iserrno;
extern int32_t iserrio;

typedef int (*IsReadFilter)(int fileNumber, char *record, int mode);
typedef void (*IsFatalHandler)(const char *message);

int isbuild(const char *name, int recordLength, struct KeyDescription *key, int mode);
int isbuildvar(const char *name, int recordLength, int maxRecordLength, struct KeyDescription *key,
               int mode);
int isopen(const char *name, int mode);
int isclose(int fileNumber);
int iscleanup(void);
int iserase(const char *name);
int isrename(const char *oldName, const char *newName);
int isaddindex(int fileNumber, struct KeyDescription *key);
int isdelindex(int fileNumber, struct KeyDescription *key);
int iscluster(int fileNumber, struct KeyDescription *key);
int isbuildlike(int fileNumber, const char *name);
int iscopyrecords(int destination, int source, struct KeyDescription *key);
int issetlockmode(int fileNumber, int lockMode);
int islockcheck(int fileNumber, int flag);
int issetreuse(int fileNumber, int flag);
int isflush(int fileNumber);

int isstart(int fileNumber, struct KeyDescription *key, int keyLength, char *record, int mode);
int isread(int fileNumber, char *record, int mode);
int isreadrec(int fileNumber, char *record, int32_t recordNumber);
int isselectindex(int fileNumber, int indexNumber, int keepCurrent);
int issetrecnum(int fileNumber, int32_t recordNumber);
int isselectat(int fileNumber, int indexNumber, int32_t recordNumber);
int isgetcurrent(int fileNumber, int *indexNumber, int32_t *recordNumber);
char *iscurrentkey(int fileNumber);

int iswrite(int fileNumber, char *record);
int iswrlock(int fileNumber, char *record);
int iswrcurr(int fileNumber, char *record);
int isrewrite(int fileNumber, char *record);
int isrewrec(int fileNumber, int32_t recordNumber, char *record);
int isrewcurr(int fileNumber, char *record);
int isrewnext(int fileNumber, char *record);
int isdelete(int fileNumber, char *record);
int isdelrec(int fileNumber, int32_t recordNumber);
int isdelcurr(int fileNumber);
int issetunique(int fileNumber, int32_t value);
int isuniqueid(int fileNumber, int32_t *value);
int32_t isgetmask(int fileNumber);
int issetmask(int fileNumber, int32_t mask);

int isgetmode(int fileNumber, int *mode);
int issetfilter(int fileNumber, IsReadFilter filter);
IsFatalHandler issetfatal(IsFatalHandler handler);
int32_t *isrecnumptr(int fileNumber);
int32_t *isreclenptr(int fileNumber);
int32_t *iserrnoptr(int fileNumber);
int32_t *iserrioptr(int fileNumber);

// Field functions
int ldint(const char *field);
void stint(int value, char *field);
int32_t ldlong(const char *field);
void stlong(int32_t value, char *field);
void ldchar(const char *field, int length, char *text);
void stchar(const char *text, char *field, int length);
float ldfloat(const char *field);
void stfloat(float value, char *field);
double lddbl(const char *field);
void stdbl(double value, char *field);
float ldfltnull(const char *field, int16_t *nullFlag);
void stfltnull(float value, char *field, int16_t nullFlag);
double lddblnull(const char *field, int16_t *nullFlag);
void stdblnull(double value, char *field, int16_t nullFlag);
void byfill(char *buffer, int byte, int count);

// Text of an error number: the engine's texts for 100 to 134, the runtime's for 0 to 99,
// "" for any other number.
const char *IsamErrorText(int errorNumber);

} // extern "C"
