/*
 * Checks a reentrant reader-writer lock by itself and then as the lock inside a document. Threads
 * are brought to a known point with promises and atomic flags, and a test then sees whether one of
 * them waits or gets through. The first group covers sharing, reentry, ownership, copying and
 * wake-ups of the bare lock. The second uses a fixture with a fresh document per test and checks
 * that its operations leave the lock free, respect a lock taken from outside and skip it for a
 * single user.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/blocked_thread.h"
#include "xml_test_util.h"
#include "xmltree/dom.h"

namespace {

using corvane::test::BlocksBeforeGettingThrough;
using corvane::test::KernelThreadId;
using namespace dom;
using namespace std::chrono_literals;

// A bound on waiting for a thread that must finish or block; reaching it means a lost wake-up,
// or a thread that neither got through nor waited.
constexpr auto kLiveness = 20s;

TEST(RWLockTest, ReadersShareAndWriterWaitsForBoth) {
    RWLock lock;
    std::promise<void> firstHeld;
    std::promise<void> secondHeld;
    std::promise<void> release;
    // A shared future lets both readers wait for the same release, so both hold the lock until the
    // test lets them go.
    std::shared_future<void> released = release.get_future().share();
    auto reader = [&](std::promise<void>& held) {
        lock.lockReader();
        held.set_value();
        released.wait();
        lock.unlockReader();
    };
    std::thread r1(reader, std::ref(firstHeld));
    std::thread r2(reader, std::ref(secondHeld));
    // Both readers must be in before the writer starts. That they are in at the same time also
    // proves that readers share the lock.
    firstHeld.get_future().wait();
    secondHeld.get_future().wait();
    EXPECT_TRUE(lock.hasReaders());

    std::atomic<pid_t> writerId{0};
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        // The thread id is published before the lock is asked for, so the test knows which thread
        // to watch. The flag is set only once the lock is held.
        writerId = KernelThreadId();
        lock.lockWriter();
        writerIn = true;
        lock.unlockWriter();
    });
    EXPECT_TRUE(BlocksBeforeGettingThrough(writerId, writerIn));
    // Released only after the writer has been seen waiting; any earlier and it could get in
    // without ever being blocked.
    release.set_value();
    r1.join();
    r2.join();
    writer.join();
    EXPECT_TRUE(writerIn);
    EXPECT_FALSE(lock.hasReaders());
    EXPECT_FALSE(lock.hasWriters());
}

// Write locks are counted for the thread that holds them: three calls to lockWriter need three to
// unlockWriter. Reading and releasing in between must not change that count.
TEST(RWLockTest, WriterReentersAndReadsWhileOthersWait) {
    RWLock lock;
    lock.lockWriter();
    lock.lockWriter();
    lock.lockWriter();
    lock.lockReader();  // the writer itself may read
    lock.unlockReader();
    std::atomic<pid_t> readerId{0};
    std::atomic<bool> otherRead{false};
    std::thread reader([&] {
        readerId = KernelThreadId();
        lock.lockReader();
        otherRead = true;
        lock.unlockReader();
    });
    // The same waiting reader is looked at with 3, 2 and 1 write locks left. Only the last release
    // may let it in, which the join then depends on.
    for (int remaining = 3; remaining > 0; --remaining) {
        EXPECT_TRUE(BlocksBeforeGettingThrough(readerId, otherRead))
            << remaining << " write locks still held";
        EXPECT_TRUE(lock.hasWriters());
        lock.unlockWriter();
    }
    reader.join();
    EXPECT_TRUE(otherRead);
    EXPECT_FALSE(lock.hasWriters());
}

TEST(RWLockTest, OnlyTheWriterReleases) {
    RWLock lock;
    lock.unlockWriter();  // no writer: nothing happens
    lock.unlockReader();  // no reader: the count stays at 0
    EXPECT_FALSE(lock.hasReaders());
    EXPECT_FALSE(lock.hasWriters());
    lock.lockWriter();
    // Another thread's release must be ignored, or it could open the lock while its owner is still
    // writing. Joining first makes sure the call is over before the check.
    std::thread stranger([&] { lock.unlockWriter(); });
    stranger.join();
    EXPECT_TRUE(lock.hasWriters());
    lock.unlockWriter();
    EXPECT_FALSE(lock.hasWriters());
}

TEST(RWLockTest, CopyTakesCountsAssignmentTakesCountsOnly) {
    RWLock lock;
    lock.lockReader();
    lock.lockReader();
    RWLock copy(lock);
    EXPECT_TRUE(copy.hasReaders());
    // The copy starts with two readers of its own and needs two releases to become free. The
    // original keeps its two throughout, which the later check and the last two releases rely on.
    copy.unlockReader();
    EXPECT_TRUE(copy.hasReaders());
    copy.unlockReader();
    EXPECT_FALSE(copy.hasReaders());
    EXPECT_TRUE(lock.hasReaders());  // the original is untouched
    RWLock assigned;
    assigned = lock;
    EXPECT_TRUE(assigned.hasReaders());
    lock.unlockReader();
    lock.unlockReader();
}

// Aims at the moment when the last reader leaves just as a writer is about to sleep. A wake-up
// sent in that gap and lost would leave the writer waiting forever.
TEST(RWLockTest, WriterBlockedWhileLastReaderLeavesIsAlwaysWoken) {
    RWLock lock;
    for (int round = 0; round < 500; ++round) {
        lock.lockReader();
        std::atomic<bool> starting{false};
        // The future from std::async waits for its thread when destroyed, and it is declared after
        // the flag, so the flag outlives the thread that uses it.
        auto writer = std::async(std::launch::async, [&] {
            starting = true;
            lock.lockWriter();
            lock.unlockWriter();
        });
        while (!starting)
            std::this_thread::yield();
        // One more yield in every second round shifts the release a little, so that it falls both
        // before and after the writer reaches the lock.
        if (round % 2 == 0)
            std::this_thread::yield();
        lock.unlockReader();
        ASSERT_EQ(writer.wait_for(kLiveness), std::future_status::ready) << "round " << round;
    }
}

TEST(RWLockTest, ReadersAndWritersExcludeEachOther) {
    RWLock lock;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    std::atomic<int> maxReaders{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                lock.lockReader();
                // The counters are changed only while the lock is held. A reader that sees a
                // writer counted, or the reverse, has caught both inside at once.
                const int now = ++readers;
                if (writers.load() != 0)
                    ++violations;
                int seen = maxReaders.load();
                while (now > seen && !maxReaders.compare_exchange_weak(seen, now)) {
                }
                // Counted down before the release; the other way round, a writer let in at once
                // could still see this reader and report a false violation.
                --readers;
                lock.unlockReader();
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // Taken twice to try reentry while other threads compete, so two releases follow.
                // The count must be exactly 1, as another writer would make it 2.
                lock.lockWriter();
                lock.lockWriter();
                if (++writers != 1 || readers.load() != 0)
                    ++violations;
                --writers;
                lock.unlockWriter();
                lock.unlockWriter();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(violations, 0);
    EXPECT_FALSE(lock.hasReaders());
    EXPECT_FALSE(lock.hasWriters());
}

// The root is created through the document, and members are initialised in order of declaration,
// so the document has to stay first.
class DocumentLockTest : public ::testing::Test {
protected:
    xmltest::DocumentPtr doc{DOMImplementation::createDocument()};
    Element* root = static_cast<Element*>(doc->appendChild(doc->createElement("root")));

    // Meant for moments when no other thread uses the document, since any reader then would be
    // counted as a lock left behind.
    void expectFree(const char* after) {
        EXPECT_FALSE(doc->getLock()->hasReaders()) << after;
        EXPECT_FALSE(doc->getLock()->hasWriters()) << after;
    }
};

// Runs each operation on one thread and then looks for a lock left behind. The throwing cases
// matter most, because the lock has to be released on the way out of the exception too.
TEST_F(DocumentLockTest, EveryOperationReleasesWhatItTook) {
    Element* child = static_cast<Element*>(root->appendChild(doc->createElement("c")));
    child->setAttribute("a", "1");
    Text* text = static_cast<Text*>(child->appendChild(doc->createTextNode("abc")));
    xmltest::NodePtr stranger(DOMImplementation::createDocument());
    struct Case {
        const char* what;
        std::function<void()> op;
    };
    const Case cases[] = {
        {"getAttribute then setAttribute",
         [&] { child->setAttribute("a", child->getAttribute("a") + "2"); }},
        {"getAttributeNode", [&] { child->getAttributeNode("a"); }},
        {"getAttributeNode absent", [&] { child->getAttributeNode("zz"); }},
        {"lists",
         [&] {
             root->getChildNodes().item(0);
             child->getAttributes().item(0);
             child->getAttributes().getNamedItem("a");
         }},
        {"siblings and data",
         [&] {
             text->getPreviousSibling();
             text->getNextSibling();
             text->substringData(0, 1);
             doc->getDocumentElement();
         }},
        {"throwing insert", [&] { EXPECT_THROW(root->appendChild(nullptr), DOMException); }},
        {"throwing remove", [&] { EXPECT_THROW(root->removeChild(text), DOMException); }},
        {"throwing data edit", [&] { EXPECT_THROW(text->insertData(9, "x"), DOMException); }},
        {"throwing wrong document",
         [&] {
             Node* foreign = static_cast<Document*>(stranger.get())->createElement("f");
             // The refused append does not take the node over, so it is held here and deleted with
             // the scope.
             xmltest::NodePtr owned(foreign);
             EXPECT_THROW(root->appendChild(foreign), DOMException);
         }},
        {"clone", [&] { delete root->cloneNode(true); }},
        {"output",
         [&] {
             std::ostringstream out;
             doc->output(out, -1);
         }},
        {"xpointer",
         [&] {
             Pointed p;
             XPointer::selectNodes(doc.get(), "root().child(1)", p);
         }},
    };
    for (const Case& c : cases) {
        c.op();
        expectFree(c.what);
    }
    // The first case turned "1" into "12", and none of the later ones changed it.
    EXPECT_EQ(child->getAttribute("a"), "12");
}

TEST_F(DocumentLockTest, ExternalWriterLockBlocksReadersOfOtherThreads) {
    root->setAttribute("k", "v");
    doc->lockWriter();
    std::atomic<pid_t> readerId{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        readerId = KernelThreadId();
        // An ordinary attribute read takes the document's lock by itself, so it waits for the
        // writer although this thread never locks explicitly.
        EXPECT_EQ(root->getAttribute("k"), "v");
        done = true;
    });
    EXPECT_TRUE(BlocksBeforeGettingThrough(readerId, done));
    // The holder itself reads and writes freely.
    root->setAttribute("k", "v");
    EXPECT_EQ(root->getAttribute("k"), "v");
    doc->unlockWriter();
    reader.join();
    EXPECT_TRUE(done);
}

// In single-user mode lockWriter does nothing, so the other thread can write in spite of it. If
// the lock were really taken, the join below would never return.
TEST_F(DocumentLockTest, SingleUserDocumentTakesNoLock) {
    doc->setSingleUser(true);
    doc->lockWriter();
    EXPECT_FALSE(doc->getLock()->hasWriters());
    std::thread other([&] { root->setAttribute("free", "yes"); });
    other.join();
    doc->unlockWriter();
    EXPECT_EQ(root->getAttribute("free"), "yes");
}

TEST_F(DocumentLockTest, ReadersAskingForTheSameAttributeGetOneNode) {
    xmltest::DocumentPtr parsed =
        xmltest::parse("<r a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" h=\"8\"/>");
    ASSERT_NE(parsed, nullptr);
    Element* r = parsed->getDocumentElement();
    // One list per thread, all created before the threads start. Each thread fills only its own,
    // so the lists need no lock.
    std::vector<std::vector<Node*>> seen(6);
    std::atomic<bool> go{false};
    std::vector<std::thread> readers;
    for (size_t t = 0; t < seen.size(); ++t) {
        readers.emplace_back([&, t] {
            // All threads spin until the flag is set, so that they ask for the attributes at
            // nearly the same time.
            while (!go)
                std::this_thread::yield();
            parsed->lockReader();  // several readers at once, as the lock allows
            NamedNodeMap map = r->getAttributes();
            for (uint32_t i = 0; i < map.length(); ++i)
                seen[t].push_back(map.item(i));
            parsed->unlockReader();
        });
    }
    go = true;
    for (std::thread& t : readers)
        t.join();
    // Compares pointers, not values: every thread must have been given the same eight nodes in the
    // same order.
    for (size_t t = 1; t < seen.size(); ++t)
        EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(seen[0].size(), 8u);
}

TEST_F(DocumentLockTest, ConcurrentReadersSeeWholeTrees) {
    std::atomic<bool> stop{false};
    std::atomic<int> badSnapshots{0};
    std::atomic<int> snapshots{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                std::ostringstream out;
                doc->output(out, -1);
                const std::string written = out.str();
                // A snapshot taken halfway through a change would tend to be malformed. Each one
                // must parse, also the one of an empty root and those with the "&" that the writer
                // has to escape.
                if (xmltest::parse(written) == nullptr)
                    ++badSnapshots;
                NodeList children = root->getChildNodes();
                for (uint32_t i = 0; i < children.length(); ++i) {
                    if (Node* n = children.item(i))
                        n->getNodeName();
                }
                ++snapshots;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        // The element is filled while still detached and appended last, so a reader sees it
        // complete or not at all.
        Element* e = doc->createElement("item");
        e->setAttribute("n", std::to_string(i));
        e->appendChild(doc->createTextNode("text & more"));
        root->appendChild(e);
        if (i % 3 == 0)
            delete root->removeChild(root->getFirstChild());
    }
    // The loop above may be over before the readers have done much, so they get time for at least
    // ten snapshots in total before they are stopped.
    while (snapshots.load() < 10)
        std::this_thread::yield();
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(badSnapshots, 0);
    // One child is removed for each i divisible by 3, from 0 to 1998, which is 667 times, so 1333
    // of the 2000 remain.
    EXPECT_EQ(root->getChildNodes().length(), 2000u - 667u);
}

}  // namespace
