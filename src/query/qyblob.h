// Blob viewing: the blob classes file names a viewer command for each
// class and subclass of blob; a blob is shown by having the interpreter
// print it into a temporary file and starting the viewer on that file in
// the background.
#pragma once

#include <nl_types.h>

#include <cstdio>
#include <string>
#include <vector>

// One line of the classes file; -1 stands for any class or subclass.
struct QyBlobClass {
    int blob_class = -1;
    int subclass = -1;
    std::string command;
};

// The catalogue of the lines on standard error.
void qyblob_qy_set_catalogue(nl_catd catd);
// Reads the classes file ("etc/blobclass" under the client directory)
// once; a missing file is told on standard error and leaves no classes.
void qyblob_qy_read_blob_classes();
// Shows a blob: 1 when a viewer was started, 0 when no class matches, the
// interpreter could not write the blob, or the blob file could not be
// made anew.
int qyblob_qy_view_blob(const char *blob, int blob_class, int subclass);
// Removes the temporary blob file (every exit does).
void qyblob_qy_delete_blobfile();

// ---- the pieces, headless -------------------------------------------------------------

// Reads classes from an open file: lines of at most 255 characters,
// trimmed; blank lines, comments ("#") and lines that are not "class
// subclass command" are skipped.
std::vector<QyBlobClass> qyblob_read_classes(FILE *f);
// One line (trimmed); false when it is not an entry.
bool qyblob_parse_line(const std::string &line, QyBlobClass &out);
// The first entry for the class and subclass, or null.
const QyBlobClass *qyblob_find_class(const std::vector<QyBlobClass> &classes, int blob_class, int subclass);
// The shell command for a viewer on `file`: the first "%s" replaced by the
// file's name as text, run in the background; a command without one gets
// the file on its standard input.
std::string qyblob_shell_command(const std::string &command, const std::string &file);
// The temporary blob file's name once the classes are read (empty before).
const std::string &qyblob_file_name();
