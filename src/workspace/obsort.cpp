// Sort objects: the ordering of a query.  At most one stands on the
// canvas; it keeps, checks and draws its text.
//
// The initialiser sets the class flags and the standard methods; the
// kind's own methods go into obmain_object_class[kind] after that.

#include "obtext.h"

namespace {

void sort_validate(void *kind_data, int check, int *result)
{
    obtext_validate<ObSortData>(kind_data, check, result, obcheck_checks().sort, OB_BAD_SORT, true);
}

void sort_permit(QueryObject *, int op, int *result)
{
    obtext_permit_one(&WsDictionary::sorts, op, result, OB_SORT_EXISTS);
}

}  // namespace

void obsort_initialise_sort_object()
{
    ObClass &c = obtext_set_class<ObSortData, OB_SORT>({.dialog_id = DL_SORT, .prefix = 11});
    c.validate = sort_validate;
    c.permit = sort_permit;
}
