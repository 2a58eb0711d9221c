/*
 * Checks TIDSortedList, a list of record pointers ordered by a 64-bit key, through both ways of
 * filling it: Add, which puts an entry in its place at once, and AppendUnsorted followed by one
 * SortByKey. Each test builds its own list, while the records come from Rec and stay owned by the
 * test object. Results are judged by position: which pointer or key sits at an index, and what
 * Count and Capacity report.
 */
#include "clFastList.h"

#include <QTest>

#include <memory>

// The candidate list: ordered insertion, its edge cases, and the bulk fill of a search.
class TestFastList : public QObject
{
    Q_OBJECT

    std::vector<std::unique_ptr<TFileData>> FRecords;
    // The vector holds owners, so when it grows the records themselves stay where they are and
    // pointers handed out earlier remain valid.
    TFileData *Rec()
    {
        FRecords.push_back(std::make_unique<TFileData>());
        return FRecords.back().get();
    }
    static QList<qint64> Keys(const TIDSortedList &L)
    {
        QList<qint64> K;
        for (int32_t I = 0; I < L.Count(); ++I)
            K << L.Items(I).Key;
        return K;
    }

private slots:
    void emptyList()
    {
        TIDSortedList L;
        int32_t Index = -1;
        QVERIFY(!L.Find(7, Index));
        // A failed Find still sets the index, to the place where the key would be inserted;
        // starting from -1 proves that it was written.
        QCOMPARE(Index, 0);
        QCOMPARE(L.GetItem(0), nullptr);
        L.Add(Rec(), 7);
        QCOMPARE(L.Capacity(), 1);
        QCOMPARE(L.Count(), 1);
    }

    void addKeepsOrder_data()
    {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<QList<qint64>>("sorted");
        QTest::addColumn<QList<int>>("insertionOrder"); // which insertion ends at each index
        // After 5, 3 and 9 the list is 3, 5, 9; the second 3 (insertion 3) goes ahead of the first
        // (insertion 1). With Add the newest of equal keys comes first, the reverse of SortByKey
        // in bulkFillIsStable.
        QTest::newRow("second 3 lands in front") << QList<qint64>{5, 3, 9, 3} << QList<qint64>{3, 3, 5, 9}
                                                 << QList<int>{3, 1, 0, 2};
        QTest::newRow("descending") << QList<qint64>{4, 3, 2, 1} << QList<qint64>{1, 2, 3, 4}
                                    << QList<int>{3, 2, 1, 0};
        // Both keys need more than 32 bits, so a list storing them narrower would give back other
        // values.
        QTest::newRow("sizes one byte apart, large")
            << QList<qint64>{(1LL << 40) + 1, 1LL << 40} << QList<qint64>{1LL << 40, (1LL << 40) + 1}
            << QList<int>{1, 0};
    }
    void addKeepsOrder()
    {
        QFETCH(QList<qint64>, keys);
        QFETCH(QList<qint64>, sorted);
        QFETCH(QList<int>, insertionOrder);
        TIDSortedList L;
        std::vector<TFileData *> Added;
        for (qint64 K : keys) {
            Added.push_back(Rec());
            L.Add(Added.back(), K);
        }
        QCOMPARE(Keys(L), sorted);
        QCOMPARE(L.Capacity(), int32_t(keys.size())); // grows by one per insertion
        for (int I = 0; I < insertionOrder.size(); ++I)
            QCOMPARE(L.GetItem(I), Added[size_t(insertionOrder[I])]);
        int32_t Index = -1;
        QVERIFY(L.Find(sorted.last(), Index));
        QCOMPARE(L.Items(Index).Key, sorted.last());
        QVERIFY(!L.Find(sorted.last() + 1, Index));
        QCOMPARE(Index, L.Count());
    }

    void deleteGetItemClear()
    {
        TIDSortedList L;
        TFileData *A = Rec(), *B = Rec(), *C = Rec();
        L.Add(A, 1);
        L.Add(B, 2);
        L.Add(C, 3);
        QCOMPARE(L.GetItem(-1), nullptr);
        QCOMPARE(L.GetItem(3), nullptr);
        L.Delete(2); // last index: only the count drops
        QCOMPARE(L.Count(), 2);
        QCOMPARE(L.Capacity(), 3);
        // Delete left a spare slot, so this Add must not grow the list: the capacity is still 3
        // when checked after Clear.
        L.Add(C, 3);
        L.Delete(0); // the other two move forward
        QCOMPARE(L.GetItem(0), B);
        QCOMPARE(L.GetItem(1), C);
        L.Clear();
        QCOMPARE(L.Count(), 0);
        QCOMPARE(L.Capacity(), 3);
        QCOMPARE(L.GetItem(0), nullptr);
    }

    void setCapacity()
    {
        TIDSortedList L;
        L.SetCapacity(4);
        QCOMPARE(L.Capacity(), 4);
        // Items reaches entries up to the capacity, here with a count of 0, while GetItem stops at
        // the count.
        QCOMPARE(L.Items(3).Item, nullptr); // new entries are zeroed
        L.Add(Rec(), 1);
        L.Add(Rec(), 2);
        L.Add(Rec(), 3);
        L.SetCapacity(2); // entries beyond the new capacity are dropped
        QCOMPARE(L.Capacity(), 2);
        QCOMPARE(L.Count(), 2);
        QCOMPARE(L.GetItem(2), nullptr);
    }

    // A search appends in listing order and sorts once: equal sizes keep the listing order.
    void bulkFillIsStable()
    {
        TIDSortedList L;
        const QList<qint64> Keys{5, 3, 9, 3, 5, 0};
        std::vector<TFileData *> Added;
        for (qint64 K : Keys) {
            Added.push_back(Rec());
            L.AppendUnsorted(Added.back(), K);
        }
        L.SortByKey();
        // The local Keys hides the helper of that name, hence this->. The outer parentheses keep
        // the commas in the braces from splitting the macro's arguments.
        QCOMPARE(this->Keys(L), (QList<qint64>{0, 3, 3, 5, 5, 9}));
        // Key 3 was appended at positions 1 and 3 and key 5 at 0 and 4; each pair must come out in
        // that order.
        QCOMPARE(L.GetItem(1), Added[1]);
        QCOMPARE(L.GetItem(2), Added[3]);
        QCOMPARE(L.GetItem(3), Added[0]);
        QCOMPARE(L.GetItem(4), Added[4]);
        int32_t Index = -1;
        QVERIFY(L.Find(9, Index));
        QCOMPARE(Index, 5);
    }
};

QTEST_APPLESS_MAIN(TestFastList)
#include "tst_fastlist.moc"
