// Expression and condition objects: labelled boxes holding a value to show
// and the condition that restricts the rows.  They send nothing to the
// database; they keep, check and draw their text, and an expression may
// give its value to a variable picked in its dialog.
//
// The initialiser sets the class flags and the standard methods; the
// kind's own methods go into obmain_object_class[kind] after that.

#include "obtext.h"

namespace {

// The object's copy ends its variable's name too, whatever the dialog left there.
void end_name(ObExpressionData *d) { d->name[sizeof d->name - 1] = '\0'; }

// ---- expression ------------------------------------------------------------------------------

void expression_create(QueryObject **result, void *kind_data, int x, int y, QueryObject *drop)
{
    if (ObExpressionData *copy = obtext_create<ObExpressionData, OB_EXPRESSION>(result, kind_data, x, y, drop, end_name))
        obcheck_assign_from_references(*result, copy->name, sizeof copy->name, false);
}

void expression_edit(QueryObject *object, void *kind_data)
{
    if (ObExpressionData *copy = obtext_edit<ObExpressionData, OB_EXPRESSION>(object, kind_data, end_name))
        obcheck_assign_from_references(object, copy->name, sizeof copy->name, true);
}

void expression_validate(void *kind_data, int check, int *result)
{
    obtext_validate<ObExpressionData>(kind_data, check, result, obcheck_checks().expression, OB_BAD_EXPRESSION,
                                      false);
}

// ---- condition -------------------------------------------------------------------------------

void condition_validate(void *kind_data, int check, int *result)
{
    obtext_validate<ObConditionData>(kind_data, check, result, obcheck_checks().condition, OB_BAD_CONDITION, false);
}

// At most one condition stands on the canvas.
void condition_permit(QueryObject *, int op, int *result)
{
    obtext_permit_one(&WsDictionary::conditions, op, result, OB_CONDITION_EXISTS);
}

}  // namespace

void obexpr_initialise_expression_object()
{
    ObClass &c = obtext_set_class<ObExpressionData, OB_EXPRESSION>(
        {.dialog_id = DL_EXPRESSION,
         .prefix = 1,
         .referenceable = 1,
         .drop_mask = ob_drop_tools({DL_CONDITION, DL_STATISTIC, DL_SORT, DL_GROUP, DL_JOIN})});
    c.create = expression_create;
    c.edit = expression_edit;
    c.validate = expression_validate;
}

void obexpr_initialise_condition_object()
{
    ObClass &c = obtext_set_class<ObConditionData, OB_CONDITION>({.dialog_id = DL_CONDITION, .prefix = 2});
    c.validate = condition_validate;
    c.permit = condition_permit;
}
