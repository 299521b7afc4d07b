// A chained hash table for a handful of entries: it has ten buckets and never rehashes. Every operation
// accepts a null table or iterator and then does nothing.

#pragma once

#include <cstdint>

#include "xfbase/error.h"
#include "xfbase/owned.h"

struct XFHashtableEntry {
  XFHashtableEntry* next;
  void* key;
  void* value;
};

// Returns null when memory runs out. Without this callback, the pointer is stored as it is given.
using XFHashtableCopyCallback = void* (*)(const void* item);
using XFHashtableFreeCallback = void (*)(void* item);

struct XFHashtable {
  XFHashtableEntry** buckets;
  std::int32_t bucket_count;
  std::int32_t count;
  std::uint32_t (*hash)(const void* key);
  int (*compare)(const void* key, const void* stored_key);  // 0 when they are equal.
  // These four may be null, and are never called with null.
  XFHashtableCopyCallback copy_key;
  XFHashtableCopyCallback copy_value;
  XFHashtableFreeCallback free_key;
  XFHashtableFreeCallback free_value;
};

// A new table takes its keys for NUL-terminated texts, and neither copies nor frees anything.
XFHashtable* XFHashtableCreate();
XFErrorCode XFHashtableInit(XFHashtable* table);
XFErrorCode XFHashtableDestroy(XFHashtable* table);
XFErrorCode XFHashtableDelete(XFHashtable* table);
inline void XFDelete(XFHashtable* table) { XFHashtableDelete(table); }

std::uint32_t XFHashtableDefaultHash(const void* key);

// Replaces the key as well as the value when an equal key is present. When memory runs out, the table is as
// it was and has taken neither.
XFErrorCode XFHashtablePut(XFHashtable* table, const void* key, void* value);
// Both return null for a missing key. A removed value belongs to the caller.
void* XFHashtableGet(const XFHashtable* table, const void* key);
void* XFHashtableRemove(XFHashtable* table, const void* key);
std::uint32_t XFHashtableGetCount(const XFHashtable* table);
XFErrorCode XFHashtableClear(XFHashtable* table);

// Entries are filled and emptied with their table's callbacks; none of these links or unlinks one. After a
// failure the entry is as it was.
XFHashtableEntry* XFHashtableEntryCreate(const XFHashtable& table, const void* key, void* value);
// Frees nothing of what the entry held.
XFErrorCode XFHashtableEntrySet(const XFHashtable& table, XFHashtableEntry& entry, const void* key,
                                void* value);
XFErrorCode XFHashtableEntryReplace(const XFHashtable& table, XFHashtableEntry& entry, const void* key,
                                    void* value);
XFErrorCode XFHashtableEntryFreeContents(const XFHashtable& table, XFHashtableEntry& entry);
XFErrorCode XFHashtableEntryDelete(const XFHashtable& table, XFHashtableEntry* entry);

// Goes bucket by bucket, and within one in the order in which the keys were first put. Valid until an entry
// is removed.
struct XFHashtableIterator {
  const XFHashtable* table;
  XFHashtableEntry* current;
  std::int32_t next_bucket;
  XFHashtableEntry* next;  // Null until it has been looked for.
};

XFHashtableIterator* XFHashtableIteratorCreate(const XFHashtable* table);
XFErrorCode XFHashtableIteratorDelete(XFHashtableIterator* iterator);
inline void XFDelete(XFHashtableIterator* iterator) { XFHashtableIteratorDelete(iterator); }

bool XFHashtableIteratorHasNext(XFHashtableIterator* iterator);
bool XFHashtableIteratorNext(XFHashtableIterator* iterator);
// Both are null before the first step and after the last.
void* XFHashtableIteratorGetKey(const XFHashtableIterator* iterator);
void* XFHashtableIteratorGetValue(const XFHashtableIterator* iterator);
