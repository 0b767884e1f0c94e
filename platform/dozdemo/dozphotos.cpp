// dozphotos: puts pictures into the demo's badges through the client
// library, as the row editor writes a blob: the interpreter is started,
// the database opened, and each row of BADGES fetched and updated with a
// picture file sent as its PHOTO.
//
//     dozphotos [-u user] <database> <picture>...
//
// The rows take the pictures in turn (row k the picture k modulo their
// number).  The interpreter is the server directory's (DOZ_SERVER_DIR, or
// the installation's).  Run by root, it works as the owner of the server
// directory, as dozdemo does, so that the database's files stay that
// account's.  Exit status 0 when every row took its picture.

#include "dozproto.h"
#include "dozrow.h"
#include "qysched.h"
#include "vxcat.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SIMPLE = DOZ_M_WAIT;
constexpr uint32_t WRITE = DOZ_M_FLAGS | DOZ_M_WAIT;

int status_at(int cid, int i)
{
    int st[6] = {};
    doz_get_qstatus(cid, st);
    return st[i];
}

bool run(int cid, const std::string &text, uint32_t modes)
{
    if (doz_querym(cid, text.c_str(), modes) == 0 && doz_error(cid) == 0)
        return true;
    fprintf(stderr, "dozphotos: %s: codes %d, %d, %d\n", text.c_str(), status_at(cid, 1), status_at(cid, 2),
            status_at(cid, 3));
    return false;
}

// Fetches the rows one by one and updates each with its picture; the
// number of rows updated, or -1 on a failure.
int update_rows(int cid, const std::vector<std::string> &pictures)
{
    std::vector<DozColDesc> cols(2);
    cols[0] = DozColDesc{DOZ_T_LONG, 6, -1, {}, 0, "EMPNO"};
    cols[1] = DozColDesc{DOZ_T_BLOB, 1, -1, {}, 0, "PHOTO"};
    DozLayout layout;
    if (!doz_layout(cols, true, layout))
        return -1;
    auto *b = static_cast<unsigned char *>(doz_get_qbuffer(cid));
    int done = 0;
    for (const char *move = "FETCH FIRST FROM BADGES";; move = "FETCH NEXT FROM BADGES") {
        if (doz_querym(cid, move, WRITE) != 0)
            return -1;
        if (doz_error(cid) || status_at(cid, DOZ_ST_ROWS) < 1)
            break;  // past the last row
        int n = 0;
        bool present = false;
        int32_t empno = 0;
        memcpy(&empno, doz_get(b, layout.fields[0], &n, &present), sizeof empno);
        DozBlobWriteSpec spec{};
        spec.kind = 1;
        const std::string &path = pictures[static_cast<size_t>(done) % pictures.size()];
        if (path.size() >= sizeof spec.path) {
            fprintf(stderr, "dozphotos: %s: path too long\n", path.c_str());
            return -1;
        }
        memcpy(spec.path, path.c_str(), path.size() + 1);
        memset(b, 0, static_cast<size_t>(layout.row_size));
        doz_put(b, layout.fields[0], &empno, 1, true);
        DozBlobDesc d{};
        doz_set_blob_write_spec(&d, &spec);
        doz_put(b, layout.fields[1], &d, 1, true);
        doz_set_buffer_rows(cid, 1);
        const bool ok = run(cid, "UPDATE CURRENT FROM BADGES", WRITE);
        doz_set_buffer_rows(cid, DOZ_DEFAULT_ROWS);
        doz_clear_blob_write_specs();
        if (!ok)
            return -1;
        done++;
    }
    return done;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string user = "BRASK";
    int opt;
    while ((opt = getopt(argc, argv, "u:")) != -1) {
        if (opt != 'u') {
            fprintf(stderr, "usage: dozphotos [-u user] database picture...\n");
            return 2;
        }
        user = optarg;
    }
    if (argc - optind < 2) {
        fprintf(stderr, "usage: dozphotos [-u user] database picture...\n");
        return 2;
    }
    struct stat dir_st;
    const std::string server = vx_server_dir();
    if (geteuid() == 0 && stat(server.c_str(), &dir_st) == 0 && dir_st.st_uid != 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(dir_st.st_gid, dir_st.st_gid, dir_st.st_gid) != 0 ||
            setresuid(dir_st.st_uid, dir_st.st_uid, dir_st.st_uid) != 0) {
            perror("dozphotos: cannot take the server directory's owner's ids");
            return 1;
        }
    }
    const std::string database = argv[optind];
    std::vector<std::string> pictures;
    for (int i = optind + 1; i < argc; i++) {
        if (access(argv[i], R_OK) != 0) {
            perror(argv[i]);
            return 1;
        }
        pictures.push_back(argv[i]);
    }
    int cid = -1;
    if (doz_init(&cid, "", user.c_str(), DOZ_START_WORD) != 0 || !doz_create_buffer(cid, 200000) ||
        doz_set_buffer_rows(cid, DOZ_DEFAULT_ROWS) != 0) {
        fprintf(stderr, "dozphotos: the interpreter did not start\n");
        return 1;
    }
    int done = -1;
    if (run(cid, "OPEN " + database + " EXCLUSIVE", SIMPLE)) {
        done = update_rows(cid, pictures);
        run(cid, "CLOSE", SIMPLE);
    }
    if (doz_term(cid) != 0)
        doz_detach(cid, 1);
    if (done < 0)
        return 1;
    printf("dozphotos: %d badges with photos\n", done);
    return 0;
}
