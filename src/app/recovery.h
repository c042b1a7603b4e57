#pragma once
// At start-up, the work that the last run could not store (the session
// ended, the program was killed or crashed): each recovery file of the
// database is offered once. Yes opens the window it came from with that
// content, changed and not stored; No deletes the file.

class QWidget;

// Offers the recovery files of the open database, one after the other.
void OfferRecoveryFiles(QWidget* owner);
