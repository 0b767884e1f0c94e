// Rows a statement reads before it writes them, kept outside memory once
// they are many: the first few thousand in memory, the others in a file
// with no name in the folder TMPDIR names, else the system's (gone when
// it is closed, or when the process ends), written
// once in order and read back once in order.  So a SELECT of millions of
// rows keeps a few buffers, not the rows.
#pragma once

#include "dozvalue.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace doz {

class RowSpill {
  public:
    // Rows kept in memory before the file is begun.
    static constexpr size_t IN_MEMORY = 4096;

    RowSpill() = default;
    ~RowSpill();
    RowSpill(const RowSpill &) = delete;
    RowSpill &operator=(const RowSpill &) = delete;

    // Adds a row; false when the file cannot be made or written (disc
    // full): the rows are then incomplete and the statement must fail.
    bool add(const std::vector<Value> &row);
    // Reading back from the first row (after the last add); false when the
    // last rows could not be written (disc full), as add.
    bool rewind();
    // The next row read back into `row` (its values' storage reused);
    // false at the end, or on a failure (failed() then).
    bool next(std::vector<Value> &row);
    bool failed() const { return failed_; }
    size_t rows() const { return rows_; }

  private:
    bool begin_file();
    std::vector<std::vector<Value>> head_;
    FILE *file_ = nullptr;
    size_t rows_ = 0;
    size_t read_ = 0;
    bool failed_ = false;
};

}  // namespace doz
