#pragma once

#include <QtGlobal>
#include <qnamespace.h>
#include <initializer_list>

// Tells whether chosen heap blocks have been freed since they were watched,
// and by which thread: for objects that have no QPointer, such as tree items.
// A test executable that uses it gets the global operator new and delete of
// deletionwatch.cpp (plain malloc and free, with a look at the watched blocks
// while any watch lives). At most 64 blocks are watched at a time.
class DeletionWatch
{
public:
    DeletionWatch(std::initializer_list<const void *> blocks = {});
    ~DeletionWatch();
    DeletionWatch(const DeletionWatch &) = delete;
    DeletionWatch &operator=(const DeletionWatch &) = delete;

    void watch(const void *block);
    // Whether block, watched by this watch, has been freed since.
    bool isFreed(const void *block) const;
    // The thread that freed block; null while it lives.
    Qt::HANDLE freeingThread(const void *block) const;
};
