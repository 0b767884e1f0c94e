// The default connection: the calls the rest of the program makes.

#include "qycompat.h"
#include "qytest.h"

#include <cstring>
#include <vector>

namespace {

int rows_seen = 0;
void count_rows(int rows) { rows_seen += rows; }
int errors_seen = 0;
void count_errors(int cid)
{
    EXPECT_EQ(cid, 0);
    errors_seen++;
}

TEST(DefaultConnection, ForwardsToTheOneConnection)
{
    qytest::use_installed_tree();
    ASSERT_EQ(query_init("TESTER", DOZ_START_WORD), 0);
    EXPECT_EQ(query_connection(), 0);
    void *address = nullptr;
    ASSERT_EQ(query_buffer(&address, 1000, 100000), 0);
    ASSERT_NE(address, nullptr);
    int shmid;
    query_get_server_details(nullptr, nullptr, &shmid);
    // A second call with the same address only announces the rows.
    ASSERT_EQ(query_buffer(&address, 2, 100000), 0);
    int shmid_after;
    query_get_server_details(nullptr, nullptr, &shmid_after);
    EXPECT_EQ(shmid_after, shmid);
    EXPECT_EQ(get_qbuffer(), address);

    ASSERT_EQ(query_on_eob(count_rows), 0);
    ASSERT_EQ(querym("TEST ROWS 5 long", DOZ_M_FULL | DOZ_M_WAIT), 0);
    EXPECT_EQ(rows_seen, 5) << "over buffers of two rows";
    EXPECT_EQ(Query("TEST PRINT 1", "TEST PRINT 2", nullptr), 0);
    int32_t v;
    memcpy(&v, get_qbuffer(), 4);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(Query("TEST PRINT 3", "TEST WRONG", "TEST PRINT 4", nullptr), 0);
    EXPECT_EQ(query_error(), 1);
    memcpy(&v, get_qbuffer(), 4);
    EXPECT_EQ(v, 3) << "stopped at the failing text";
    EXPECT_EQ(query_clear_error(), 0);
    EXPECT_EQ(query_error(), 0);

    // The modes and the error procedure of the default connection.
    ASSERT_EQ(query_set_error_proc(count_errors), 0);
    ASSERT_EQ(query_mode("trap", 1), 0);
    EXPECT_NE(query_current_modes() & DOZ_M_TRAP, 0u);
    EXPECT_EQ(query("TEST WRONG"), 0);
    EXPECT_EQ(errors_seen, 1);
    ASSERT_EQ(query_mode("trap", 0), 0);
    EXPECT_EQ(query_current_modes() & DOZ_M_TRAP, 0u);
    EXPECT_EQ(query("TEST WRONG"), 0);
    EXPECT_EQ(errors_seen, 1);
    EXPECT_EQ(query_clear_error(), 0);
    char text[DOZ_QSTAT_REPLY_BYTES] = "unset";
    EXPECT_EQ(query_status_mess(text), 0);
    EXPECT_STRNE(text, "unset");

    pid_t pid;
    int msqid;
    query_get_server_details(&pid, &msqid, nullptr);
    ASSERT_EQ(query_term(), 0);
    EXPECT_FALSE(qytest::queue_exists(msqid));
    EXPECT_EQ(query_error(), 0) << "an unknown connection is no error";
    EXPECT_EQ(query("TEST PRINT 1"), -1);

    // Started again after the handlers were given back; then detached:
    // every call now fails as for an unknown connection.
    ASSERT_EQ(query_init("TESTER", DOZ_START_WORD), 0);
    address = nullptr;
    ASSERT_EQ(query_buffer(&address, 1000, 4096), 0);
    query_get_server_details(&pid, &msqid, &shmid);
    ASSERT_EQ(query_detach(), 0);
    EXPECT_EQ(query_connection(), -1);
    EXPECT_EQ(query("TEST PRINT 1"), -1);
    EXPECT_EQ(get_qbuffer(), nullptr);
    // What a detach leaves to its owner: the interpreter, queue and segment.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    msgctl(msqid, IPC_RMID, nullptr);
    shmctl(shmid, IPC_RMID, nullptr);
}

// An attach over the default connection, then its detach: the own
// connection is the default again, whether the attach found no free slot,
// failed in a slot, or was made (our real interpreter attached to from
// here, then reattached).
TEST(DefaultConnection, DetachAfterAttachGivesTheOwnConnectionBack)
{
    qytest::use_installed_tree();
    ASSERT_EQ(query_init("TESTER", DOZ_START_WORD), 0);
    void *address = nullptr;
    ASSERT_EQ(query_buffer(&address, 1000, 4096), 0);
    const int own = query_connection();
    pid_t pid;
    int msqid, shmid;
    query_get_server_details(&pid, &msqid, &shmid);

    enum Case { NO_FREE_SLOT, ATTACH_FAILS, ATTACH_MADE };
    for (Case how : {NO_FREE_SLOT, ATTACH_FAILS, ATTACH_MADE}) {
        SCOPED_TRACE(how);
        std::vector<int> fillers;
        if (how == NO_FREE_SLOT)
            for (int cid = 0; cid >= 0;) {
                doz_attach(&cid, pid, -1, msqid, DOZ_START_WORD, nullptr, 0);
                if (cid >= 0)
                    fillers.push_back(cid);
            }
        int r = qquery_attach(pid, how == ATTACH_FAILS ? -1 : shmid, msqid, DOZ_START_WORD, nullptr, 0);
        EXPECT_EQ(r, how == ATTACH_MADE ? 0 : -1);
        if (how == NO_FREE_SLOT) {
            EXPECT_EQ(query_connection(), own);
        } else {
            EXPECT_NE(query_connection(), own);
        }
        EXPECT_EQ(query_detach(), how == NO_FREE_SLOT ? -1 : 0);
        EXPECT_EQ(query_connection(), own);
        for (int cid : fillers)
            doz_detach(cid, 1);
        if (how == ATTACH_MADE) {
            ASSERT_EQ(doz_reattach(own), 0);
        }
        ASSERT_EQ(query("TEST PRINT 9"), 0);
        EXPECT_EQ(query_error(), 0);
        int32_t v;
        memcpy(&v, get_qbuffer(), 4);
        EXPECT_EQ(v, 9);
    }
    EXPECT_EQ(query_term(), 0);
}

}  // namespace
