#pragma once

// The timeline of a key-word database: each key-key word's frequencies on the dates of the
// texts in which it is key.

#include "model/timeline_list.h"

class TSLDBList;

class TSLDBTimelineList : public TLXTimelineList
{
public:
    TSLDBTimelineList(TLXBaseHolder *holder, TSLDBList *database);

    // For each key-key word that may be added, its frequency in each of its texts goes to its
    // entry at the date of that text's row in the database's file-name list.
    void ComputingTimeline_4_InsertTimeData(const TLXBaseDataClass &source) override;

private:
    TSLDBList *m_database;
};
