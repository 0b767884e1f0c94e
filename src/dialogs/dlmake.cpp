// Dialogs and their contents made when first needed: a slot's stand-in
// methods while its dialog waits to be made, and the controls a large
// dialog's box still owes.

#include "dlmain.h"

// ---- contents made when first needed -------------------------------------------

namespace {
bool later_allowed = false;
// What each slot still owes, for the box it was made for (a box destroyed
// and made again owes nothing of the old one).
struct Owed {
    DlMakeProc make = nullptr;
    Widget box = nullptr;
};
std::array<Owed, DL_NDIALOGS> owed;

Owed *owed_of(const DialogRecord *rec)
{
    if (!rec || rec->id < 0 || rec->id >= DL_NDIALOGS)
        return nullptr;
    Owed *o = &owed[static_cast<size_t>(rec->id)];
    return o->make && o->box == rec->widget && rec->widget ? o : nullptr;
}
}  // namespace

void dlmain_allow_later(bool allow) { later_allowed = allow; }

bool dlmain_make_later(DialogRecord *rec, DlMakeProc make)
{
    if (!later_allowed || !rec || !rec->widget || rec->id < 0 || rec->id >= DL_NDIALOGS)
        return false;
    owed[static_cast<size_t>(rec->id)] = {make, rec->widget};
    return true;
}

namespace {
void make_waiting(DialogRecord *rec);
}

void dlmain_make_now(DialogRecord *rec)
{
    // A dialog still waiting to be made is made first: what it owes is
    // then the controls its create left.
    make_waiting(rec);
    Owed *o = owed_of(rec);
    if (!o)
        return;
    const DlMakeProc make = o->make;
    *o = {};  // made once, even when the making asks again
    make(rec);
}

bool dlmain_owes_contents(const DialogRecord *rec) { return owed_of(rec) != nullptr; }

void dlmain_forget_contents(const DialogRecord *rec)
{
    if (Owed *o = owed_of(rec))
        *o = {};
}

// ---- dialogs made when first needed ------------------------------------------------

namespace {
// A slot's parent and its own methods while it waits to be made.
struct Unmade {
    bool waiting = false;
    Widget parent = nullptr;
    DlMakeProc made = nullptr;
    DlPopupProc popup = nullptr;
    DlPopdownProc popdown = nullptr;
    DlValueProc setval = nullptr, getval = nullptr;
    DlReferenceProc reference = nullptr;
    DlDestroyProc destroy = nullptr;
};
std::array<Unmade, DL_NDIALOGS> unmade;

Unmade *unmade_of(const DialogRecord *rec)
{
    return rec && rec->id >= 0 && rec->id < DL_NDIALOGS ? &unmade[static_cast<size_t>(rec->id)] : nullptr;
}

int waiting_popup(DialogRecord *rec, int x, int y, int position_mode, int title_mode);
int waiting_popdown(DialogRecord *rec);
int waiting_setval(DialogRecord *rec, void *value);
int waiting_getval(DialogRecord *rec, void *value);
int waiting_reference(DialogRecord *rec, void *object);
int waiting_destroy(DialogRecord *rec);

// A method slot that still holds its stand-in given the dialog's own.
template <class Proc>
void give_back(Proc &slot, Proc stand_in, Proc own)
{
    if (slot == stand_in)
        slot = own;
}

// Puts the dialog's own methods back in every slot that still holds a
// stand-in (a borrower's methods stay), then makes the dialog if it waits.
void make_waiting(DialogRecord *rec)
{
    Unmade *u = unmade_of(rec);
    if (!u || !u->popup)
        return;
    give_back(rec->popup, waiting_popup, u->popup);
    give_back(rec->popdown, waiting_popdown, u->popdown);
    give_back(rec->setval, waiting_setval, u->setval);
    give_back(rec->getval, waiting_getval, u->getval);
    give_back(rec->reference, waiting_reference, u->reference);
    give_back(rec->destroy, waiting_destroy, u->destroy);
    if (!u->waiting)
        return;
    u->waiting = false;
    if (rec->widget)
        return;  // made already by another hand: its filling is that hand's
    // As at start-up, a large dialog may leave its controls until it is
    // filled or shown.
    const bool was = later_allowed;
    later_allowed = true;
    rec->create(rec, u->parent);
    later_allowed = was;
    if (rec->widget && u->made)
        u->made(rec);
}

int waiting_popup(DialogRecord *rec, int x, int y, int position_mode, int title_mode)
{
    make_waiting(rec);
    return rec->popup == waiting_popup ? -1 : rec->popup(rec, x, y, position_mode, title_mode);
}

int waiting_popdown(DialogRecord *rec)
{
    if (dlmain_dialog_unmade(rec))
        return -1;  // never shown: nothing to take down
    make_waiting(rec);
    return rec->popdown == waiting_popdown ? -1 : rec->popdown(rec);
}

int waiting_setval(DialogRecord *rec, void *value)
{
    make_waiting(rec);
    return rec->setval == waiting_setval ? -1 : rec->setval(rec, value);
}

int waiting_getval(DialogRecord *rec, void *value)
{
    make_waiting(rec);
    return rec->getval == waiting_getval ? -1 : rec->getval(rec, value);
}

int waiting_reference(DialogRecord *rec, void *object)
{
    make_waiting(rec);
    return rec->reference == waiting_reference ? -1 : rec->reference(rec, object);
}

int waiting_destroy(DialogRecord *rec)
{
    if (Unmade *u = unmade_of(rec); u && u->waiting && !rec->widget) {
        u->waiting = false;  // never made: nothing to destroy, and no longer owed
        make_waiting(rec);
        return -1;
    }
    make_waiting(rec);
    return rec->destroy == waiting_destroy ? -1 : rec->destroy(rec);
}
}  // namespace

void dlmain_forget_unmade() { unmade = {}; }

void dlmain_make_when_needed(DialogRecord *rec, Widget parent, DlMakeProc made)
{
    Unmade *u = unmade_of(rec);
    if (!u)
        return;
    // A slot set up again: nothing is made for the old set-up, and the
    // stand-ins still in it give way to its own methods before they are saved.
    u->waiting = false;
    make_waiting(rec);
    *u = {true, parent, made, rec->popup, rec->popdown, rec->setval, rec->getval, rec->reference, rec->destroy};
    rec->popup = waiting_popup;
    rec->popdown = waiting_popdown;
    rec->setval = waiting_setval;
    rec->getval = waiting_getval;
    rec->reference = waiting_reference;
    rec->destroy = waiting_destroy;
}

Widget dlmain_dialog_widget(DialogRecord *rec)
{
    if (!rec)
        return nullptr;
    make_waiting(rec);
    return rec->widget;
}

bool dlmain_dialog_unmade(const DialogRecord *rec)
{
    const Unmade *u = unmade_of(rec);
    return u && u->waiting && !rec->widget;
}

bool dlmain_dialog_exists(const DialogRecord *rec) { return rec && (rec->widget || dlmain_dialog_unmade(rec)); }
