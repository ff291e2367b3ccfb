// Memory that released buffers leave to their thread: which request takes
// which piece, which pieces a thread keeps, and that each thread keeps its
// own.

#include <QtTest>

#include <cstring>
#include <thread>
#include <vector>

#include "pxl/scenario/recycledbuffer.h"
#include "support/testmain.h"

namespace {

constexpr std::size_t kKiB = 1024;

// What happened on a thread of its own (a fresh thread keeps nothing).
struct RecycledRun
{
    std::size_t keptAfterReleases = 0;
    std::size_t capacity = 0;
    std::size_t keptAfterRequest = 0;
    bool writable = false;
};

RecycledRun runOnItsOwnThread(const QVector<int> &releasedKiB, int requestKiB)
{
    RecycledRun run;
    std::thread thread([&] {
        // All held at once, then released in order.
        std::vector<Pxl::RecycledBuffer> buffers(size_t(releasedKiB.size()));
        for (int i = 0; i < releasedKiB.size(); ++i)
            buffers[size_t(i)].reserve(std::size_t(releasedKiB[i]) * kKiB);
        for (Pxl::RecycledBuffer &buffer : buffers)
            buffer.release();
        run.keptAfterReleases = Pxl::RecycledBuffer::keptBytes();
        Pxl::RecycledBuffer request;
        request.reserve(std::size_t(requestKiB) * kKiB);
        run.capacity = request.capacity();
        run.keptAfterRequest = Pxl::RecycledBuffer::keptBytes();
        // The whole request can be written.
        std::memset(request.data(), 0x5a, std::size_t(requestKiB) * kKiB);
        run.writable = static_cast<const unsigned char *>(request.data())[std::size_t(requestKiB) * kKiB - 1] == 0x5a;
    });
    thread.join();
    return run;
}

} // namespace

class TestRecycledBuffer : public QObject
{
    Q_OBJECT

private slots:
    void requestsTakeTheSmallestKeptPieceThatHoldsThem_data();
    void requestsTakeTheSmallestKeptPieceThatHoldsThem();
    void eachThreadKeepsItsOwn();
};

void TestRecycledBuffer::requestsTakeTheSmallestKeptPieceThatHoldsThem_data()
{
    // The sizes of the buffers held at once and released one after another, the request, and
    // the memory kept before and after it; the request's capacity is the
    // size of the kept piece it took, or the request's own for new memory.
    QTest::addColumn<QVector<int>>("releasedKiB");
    QTest::addColumn<int>("requestKiB");
    QTest::addColumn<int>("keptAfterReleasesKiB");
    QTest::addColumn<int>("capacityKiB");
    QTest::addColumn<int>("keptAfterRequestKiB");
    QTest::newRow("the smallest that holds it") << QVector<int>{1024, 4096, 2048} << 1536 << 7168 << 2048 << 5120;
    QTest::newRow("exactly the size") << QVector<int>{1024, 2048} << 2048 << 3072 << 2048 << 1024;
    QTest::newRow("none holds it: new memory") << QVector<int>{1024, 2048} << 3072 << 3072 << 3072 << 3072;
    QTest::newRow("a request well below a kept piece") << QVector<int>{512} << 200 << 512 << 512 << 0;
    QTest::newRow("below 128 KiB the allocator keeps it") << QVector<int>{64, 127} << 64 << 0 << 64 << 0;
    QTest::newRow("from 128 KiB") << QVector<int>{128} << 128 << 128 << 128 << 0;
    QTest::newRow("four at most, the smallest goes")
        << QVector<int>{1024, 5120, 3072, 2048, 4096} << 1024 << 14336 << 2048 << 12288;
    QTest::newRow("four at most, a smaller new one goes")
        << QVector<int>{2048, 3072, 4096, 5120, 1024} << 1024 << 14336 << 2048 << 12288;
    QTest::newRow("up to 16 MiB") << QVector<int>{16384} << 1024 << 16384 << 16384 << 0;
    QTest::newRow("beyond 16 MiB it is freed") << QVector<int>{16385} << 1024 << 0 << 1024 << 0;
    QTest::newRow("16 MiB in all, the smallest go")
        << QVector<int>{6144, 6144, 8192} << 4096 << 14336 << 6144 << 8192;
    QTest::newRow("16 MiB in all, a smaller new one goes")
        << QVector<int>{8192, 6144, 4096} << 4096 << 14336 << 6144 << 8192;
}

void TestRecycledBuffer::requestsTakeTheSmallestKeptPieceThatHoldsThem()
{
    QFETCH(QVector<int>, releasedKiB);
    QFETCH(int, requestKiB);
    QFETCH(int, keptAfterReleasesKiB);
    QFETCH(int, capacityKiB);
    QFETCH(int, keptAfterRequestKiB);
    const RecycledRun run = runOnItsOwnThread(releasedKiB, requestKiB);
    QCOMPARE(run.keptAfterReleases, std::size_t(keptAfterReleasesKiB) * kKiB);
    QCOMPARE(run.capacity, std::size_t(capacityKiB) * kKiB);
    QCOMPARE(run.keptAfterRequest, std::size_t(keptAfterRequestKiB) * kKiB);
    QVERIFY(run.writable);
}

// Memory released on one thread serves that thread only; a buffer moved to
// another thread and released there is kept there.
void TestRecycledBuffer::eachThreadKeepsItsOwn()
{
    const std::size_t kept = Pxl::RecycledBuffer::keptBytes();
    Pxl::RecycledBuffer moved;
    std::size_t keptThere = 0;
    std::size_t keptThereAfterMove = 0;
    std::thread([&] {
        {
            Pxl::RecycledBuffer buffer;
            buffer.reserve(256 * kKiB);
        }
        keptThere = Pxl::RecycledBuffer::keptBytes();
        Pxl::RecycledBuffer taken;
        taken.reserve(256 * kKiB);
        moved = std::move(taken);
        keptThereAfterMove = Pxl::RecycledBuffer::keptBytes();
    }).join();
    QCOMPARE(keptThere, 256 * kKiB);
    QCOMPARE(keptThereAfterMove, std::size_t(0));
    QCOMPARE(Pxl::RecycledBuffer::keptBytes(), kept);
    QCOMPARE(moved.capacity(), 256 * kKiB);
    moved.release();
    QVERIFY(!moved.data());
    QCOMPARE(Pxl::RecycledBuffer::keptBytes(), kept + 256 * kKiB);
    Pxl::RecycledBuffer again;
    again.reserve(200 * kKiB);
    QCOMPARE(Pxl::RecycledBuffer::keptBytes(), kept);
}

HALCYRA_TEST_MAIN(TestRecycledBuffer)
#include "tst_recycledbuffer.moc"
