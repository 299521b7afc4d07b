#include "xfbase/hashtable.h"

#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "xfbase/memory.h"

namespace {

constexpr std::int32_t kBucketCount = 10;
constexpr std::uint32_t kHashMultiplier = 3;

int CompareTexts(const void* a, const void* b) {
  if (!a || !b) return a != b;
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

void* Copy(XFHashtableCopyCallback copy, const void* item) {
  return copy && item ? copy(item) : const_cast<void*>(item);
}

void Free(XFHashtableFreeCallback free, void* item) {
  if (free && item) free(item);
}

// The link that points to the key's entry, or else the null link at the end of the key's chain.
XFHashtableEntry*& FindLink(const XFHashtable& table, const void* key) {
  XFHashtableEntry** link = &table.buckets[table.hash(key) % table.bucket_count];
  while (*link && table.compare(key, (*link)->key) != 0) link = &(*link)->next;
  return *link;
}

bool HasBuckets(const XFHashtable* table) { return table && table->buckets; }

}  // namespace

XFHashtable* XFHashtableCreate() { return XFCreateRecord<XFHashtable>("XFHashtable", XFHashtableInit); }

XFErrorCode XFHashtableInit(XFHashtable* table) {
  if (!table) return kXFOk;
  *table = {.hash = XFHashtableDefaultHash, .compare = CompareTexts};
  table->buckets = static_cast<XFHashtableEntry**>(XFCalloc(sizeof(XFHashtableEntry* [kBucketCount])));
  if (!table->buckets) return kXFOutOfMemory;
  table->bucket_count = kBucketCount;
  return kXFOk;
}

XFErrorCode XFHashtableDestroy(XFHashtable* table) {
  if (!table) return kXFOk;
  XFHashtableClear(table);
  XFFree(table->buckets);
  *table = {};
  return kXFOk;
}

XFErrorCode XFHashtableDelete(XFHashtable* table) {
  XFHashtableDestroy(table);
  XFFree(table);
  return kXFOk;
}

std::uint32_t XFHashtableDefaultHash(const void* key) {
  std::uint32_t hash = 0;
  for (const unsigned char byte : std::string_view(key ? static_cast<const char*>(key) : "")) {
    hash = kHashMultiplier * hash + byte;
  }
  return hash;
}

XFErrorCode XFHashtablePut(XFHashtable* table, const void* key, void* value) {
  if (!HasBuckets(table)) return kXFOk;
  XFHashtableEntry*& link = FindLink(*table, key);
  if (link) return XFHashtableEntryReplace(*table, *link, key, value);

  link = XFHashtableEntryCreate(*table, key, value);
  if (!link) return kXFOutOfMemory;
  ++table->count;
  return kXFOk;
}

void* XFHashtableGet(const XFHashtable* table, const void* key) {
  const XFHashtableEntry* entry = HasBuckets(table) ? FindLink(*table, key) : nullptr;
  return entry ? entry->value : nullptr;
}

void* XFHashtableRemove(XFHashtable* table, const void* key) {
  if (!HasBuckets(table)) return nullptr;
  XFHashtableEntry*& link = FindLink(*table, key);
  if (!link) return nullptr;

  void* value = std::exchange(link->value, nullptr);
  XFHashtableEntryDelete(*table, std::exchange(link, link->next));
  --table->count;
  return value;
}

std::uint32_t XFHashtableGetCount(const XFHashtable* table) { return table ? table->count : 0; }

XFErrorCode XFHashtableClear(XFHashtable* table) {
  if (!table) return kXFOk;
  for (XFHashtableEntry*& head : std::span(table->buckets, table->bucket_count)) {
    while (head) XFHashtableEntryDelete(*table, std::exchange(head, head->next));
  }
  table->count = 0;
  return kXFOk;
}

XFHashtableEntry* XFHashtableEntryCreate(const XFHashtable& table, const void* key, void* value) {
  auto* entry = static_cast<XFHashtableEntry*>(XFCalloc(sizeof(XFHashtableEntry)));
  if (entry && XFHashtableEntrySet(table, *entry, key, value) == kXFOk) return entry;
  XFFree(entry);
  return nullptr;
}

XFErrorCode XFHashtableEntrySet(const XFHashtable& table, XFHashtableEntry& entry, const void* key,
                                void* value) {
  void* stored_key = Copy(table.copy_key, key);
  if (key && !stored_key) return kXFOutOfMemory;
  void* stored_value = Copy(table.copy_value, value);
  if (value && !stored_value) {
    if (table.copy_key) Free(table.free_key, stored_key);
    return kXFOutOfMemory;
  }
  entry.key = stored_key;
  entry.value = stored_value;
  return kXFOk;
}

XFErrorCode XFHashtableEntryReplace(const XFHashtable& table, XFHashtableEntry& entry, const void* key,
                                    void* value) {
  // The old contents go last, and only if they are not also the new ones: they may be what the caller passed.
  const XFHashtableEntry old = entry;
  if (const XFErrorCode error = XFHashtableEntrySet(table, entry, key, value)) return error;
  if (table.copy_key || old.key != key) Free(table.free_key, old.key);
  if (table.copy_value || old.value != value) Free(table.free_value, old.value);
  return kXFOk;
}

XFErrorCode XFHashtableEntryFreeContents(const XFHashtable& table, XFHashtableEntry& entry) {
  Free(table.free_key, std::exchange(entry.key, nullptr));
  Free(table.free_value, std::exchange(entry.value, nullptr));
  return kXFOk;
}

XFErrorCode XFHashtableEntryDelete(const XFHashtable& table, XFHashtableEntry* entry) {
  if (entry) XFHashtableEntryFreeContents(table, *entry);
  XFFree(entry);
  return kXFOk;
}

XFHashtableIterator* XFHashtableIteratorCreate(const XFHashtable* table) {
  void* block = table ? XFMalloc(sizeof(XFHashtableIterator)) : nullptr;
  return block ? new (block) XFHashtableIterator{.table = table} : nullptr;
}

XFErrorCode XFHashtableIteratorDelete(XFHashtableIterator* iterator) {
  XFFree(iterator);
  return kXFOk;
}

bool XFHashtableIteratorHasNext(XFHashtableIterator* iterator) {
  if (!iterator) return false;
  if (!iterator->next && iterator->current) iterator->next = iterator->current->next;
  while (!iterator->next && iterator->next_bucket < iterator->table->bucket_count) {
    iterator->next = iterator->table->buckets[iterator->next_bucket++];
  }
  return iterator->next != nullptr;
}

bool XFHashtableIteratorNext(XFHashtableIterator* iterator) {
  if (!iterator) return false;
  const bool found = XFHashtableIteratorHasNext(iterator);
  iterator->current = std::exchange(iterator->next, nullptr);
  return found;
}

void* XFHashtableIteratorGetKey(const XFHashtableIterator* iterator) {
  return iterator && iterator->current ? iterator->current->key : nullptr;
}

void* XFHashtableIteratorGetValue(const XFHashtableIterator* iterator) {
  return iterator && iterator->current ? iterator->current->value : nullptr;
}
