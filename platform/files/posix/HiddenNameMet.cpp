/*
 * Passes private names on to the deletion journal, ignoring others.
 */
#include "HiddenNameMet.h"

#include "DeletionJournal.h"

void MeetHiddenName(int dirFd, const char* name)
{
    if (IsPrivateName(name))
        CDeletionJournal::Instance().PutBackMet(dirFd, name);
}
