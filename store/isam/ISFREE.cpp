// The free-node and free-record lists of a file. Their list nodes live in the node cache
// and reach the disk only when the calling operation ends.
#include "store/isam/IsamFile.h"

namespace isam {
namespace {

// The list is known by its address, so callers must pass the member of f itself; a copy would pass
// for the node list.
bool IsRecordList(IsamFile *f, const FreeList &list) { return &list == &f->recordList; }

// Fetches a list node and checks its form: used length, next node, then four-byte numbers from
// byte 6 and two marks near the end. A node that names itself as next is refused.
NodeBuffer *ListNode(IsamFile *f, uint32_t head) {
    NodeBuffer *b = GetNode(f, head);
    const uint8_t *p = b->bytes.data();
    const uint32_t used = Load(p, 2);
    // Every list node carries its marks; a list that leads elsewhere is damaged.
    if (used < 6 || used > static_cast<uint32_t>(f->nodeSize - 4) || (used - 6) % 4 != 0 ||
        p[f->nodeSize - 3] != 0xFF || p[f->nodeSize - 2] != 0x7F || Load(p + 2, 4) == head)
        Corrupt(f, "ISFREE", __LINE__);
    return b;
}

NodeBuffer *NewListNode(IsamFile *f, uint32_t n, uint32_t next) {
    NodeBuffer *b = NewNode(f, n);
    Store(b->bytes.data(), 2, 6);
    Store(b->bytes.data() + 2, 4, next);
    b->bytes[f->nodeSize - 3] = 0xFF;
    b->bytes[f->nodeSize - 2] = 0x7F;
    return b;
}

uint32_t NextNumber(IsamFile *f, FreeList &list) {
    if (list.last >= 0x7FFFFFFF)
        Fail(f, EBADFILE, 0);
    return ++list.last;
}

} // namespace

// Takes the last number of the head node, or raises the end when the list is empty or record
// re-use is off. A node-list node whose numbers are used up is handed out itself, while an emptied
// record-list node goes back to the node list.
uint32_t AllocateNumber(IsamFile *f, FreeList &list) {
    const bool records = IsRecordList(f, list);
    if ((records && (f->state & kNoReuse)) || list.head == 0)
        return NextNumber(f, list);
    const uint32_t head = list.head;
    NodeBuffer *b = ListNode(f, head);
    uint8_t *p = b->bytes.data();
    uint32_t used = Load(p, 2);
    uint32_t number;
    // With 14 bytes used there are two numbers, and the last one starts at byte 10.
    if (used > 6)
        number = Load(p + used - 4, 4);
    else if (records)
        Corrupt(f, "ISFREE", __LINE__);
    else
        number = head;
    used -= 4;
    const uint32_t next = Load(p + 2, 4);
    if (number == 0 || number > list.last || (!records && number < 2) || next > f->nodeList.last)
        Corrupt(f, "ISFREE", __LINE__);
    if (!records) {
        // For nodes, 10 becomes 6 and the node stays as head, holding no numbers but itself still
        // free. On the next call 6 becomes 2: the node itself was given out, so the head moves on.
        if (used > 2) {
            WillChange(f, b);
            Store(p, 2, used);
        } else {
            list.head = next;
        }
    } else if (used > 6) {
        WillChange(f, b);
        Store(p, 2, used);
    } else {
        // The head moves first, so the node is off this list before the node list takes it.
        list.head = next;
        FreeNumber(f, f->nodeList, head); // its buffer stays: a new use replaces it
    }
    return number;
}

// A freed node can serve as list node itself when its list is empty or the head is full. Records
// cannot, so their list takes a node through AllocateNumber.
void FreeNumber(IsamFile *f, FreeList &list, uint32_t n) {
    const bool records = IsRecordList(f, list);
    if (records && (f->state & kNoReuse))
        return;
    if (list.head == 0) {
        if (!records) {
            NewListNode(f, n, 0);
            list.head = n;
            return;
        }
        const uint32_t x = AllocateNumber(f, f->nodeList);
        NewListNode(f, x, 0);
        list.head = x;
    }
    NodeBuffer *b = ListNode(f, list.head);
    uint32_t used = Load(b->bytes.data(), 2);
    // A 1024-byte node fills up at 1018 bytes, which is (1018 - 6) / 4 = 253 numbers, since 1022
    // would pass 1020.
    if (used + 4 > static_cast<uint32_t>(f->nodeSize - 4)) {
        // A full list node stays in the cache, changed or not, until the call ends.
        const uint32_t old = list.head;
        if (!records) {
            NewListNode(f, n, old);
            list.head = n;
            return;
        }
        const uint32_t x = AllocateNumber(f, f->nodeList);
        b = NewListNode(f, x, old);
        list.head = x;
        used = 6;
    }
    WillChange(f, b);
    Store(b->bytes.data() + used, 4, n);
    used += 4;
    Store(b->bytes.data(), 2, used);
}

// Counts the numbers held in the list nodes, not the list nodes themselves. `visitor` may be null.
uint32_t CountFreeNumbers(IsamFile *f, FreeList &list, void (*visitor)(const uint8_t *node, void *context),
                          void *context) {
    uint32_t count = 0;
    uint32_t node = list.head;
    for (uint32_t hops = 0; node != 0; ++hops) {
        if (hops > f->nodeList.last)
            Corrupt(f, "ISFREE", __LINE__);
        const NodeBuffer *cached = CachedNode(f, node);
        if (cached && cached->state == 2)
            Corrupt(f, "ISFREE", __LINE__); // a change not yet written would not be counted
        NodeBuffer *b = ListNode(f, node);
        if (visitor)
            visitor(b->bytes.data(), context);
        count += (Load(b->bytes.data(), 2) - 6) / 4;
        node = Load(b->bytes.data() + 2, 4);
    }
    return count;
}

void ClearRecordList(IsamFile *f) {
    uint32_t node = f->recordList.head;
    for (uint32_t hops = 0; node != 0; ++hops) {
        if (hops > f->nodeList.last)
            Corrupt(f, "ISFREE", __LINE__);
        // Read before the node is freed, because FreeNumber may turn it into a node-list node with
        // another link.
        const uint32_t next = Load(ListNode(f, node)->bytes.data() + 2, 4);
        ForgetNode(f, node);
        FreeNumber(f, f->nodeList, node);
        node = next;
    }
    f->recordList.head = 0;
    // The division drops a partial slot at the end: 1050 bytes with 100-byte slots give 10
    // records.
    if (f->hasData() && f->slotSize > 0)
        f->recordList.last = static_cast<uint32_t>(FileSize(f, kDataFile) / f->slotSize);
}

} // namespace isam
