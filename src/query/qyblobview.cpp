// Blob viewing: the classes read at start-up, a blob printed by the
// interpreter into the temporary file and its viewer started (the
// transfer of blobs is the client library's, src/scheduler/qyblob.cpp).

#include "qyblob.h"

#include "qycompat.h"
#include "qymgr.h"
#include "qymsgs.h"
#include "vxcat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<QyBlobClass> classes;
nl_catd catalogue = NL_NO_CATALOGUE;
std::string blob_file;

void say(const std::string &text)
{
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

}  // namespace

const std::string &qyblob_file_name() { return blob_file; }

void qyblob_qy_set_catalogue(nl_catd catd) { catalogue = catd; }

void qyblob_qy_read_blob_classes()
{
    classes.clear();
    blob_file.clear();
    const std::string path = vx_client_dir() + "/etc/blobclass";
    FILE *f = fopen(path.c_str(), "r");
    if (!f) {
        say(vx_msgf(catalogue, QY_NO_BLOB_CLASSES, path.c_str()));
        return;
    }
    classes = qyblob_read_classes(f);
    fclose(f);
    blob_file = "/tmp/vxblob" + std::to_string(static_cast<long>(getpid()));
}

int qyblob_qy_view_blob(const char *blob, int blob_class, int subclass)
{
    const QyBlobClass *c = qyblob_find_class(classes, blob_class, subclass);
    if (!c || !blob || blob_file.empty())
        return 0;
    // A file there that is not ours to remove is not written through.
    struct stat st;
    if (unlink(blob_file.c_str()) != 0 && errno != ENOENT)
        return 0;
    if (lstat(blob_file.c_str(), &st) == 0)
        return 0;
    std::string text = "PRINT BLOB ";
    text += blob;
    text += " TO '" + blob_file + "'";
    qymgr_qy_query(text.c_str(), QY_NOWAIT, QY_ASIS, QY_REPORT);
    if (!qymgr_qy_ok())
        return 0;
    const std::string shell = qyblob_shell_command(c->command, blob_file);
    query_death(0);
    int r = system(shell.c_str());
    (void)r;
    query_death(1);
    return 1;
}

void qyblob_qy_delete_blobfile()
{
    if (!blob_file.empty())
        unlink(blob_file.c_str());
}
