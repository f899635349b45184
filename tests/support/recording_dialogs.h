#pragma once

#include "platform/dialogs/dialogs.h"

#include <QList>

#include <deque>

namespace lxtest {

// A dialogs fake: records every box and answers from a queue (default: the box's default).
class RecordingDialogs final : public lx::UserDialogs
{
public:
    int show(const lx::BoxRequest &request) override
    {
        boxes.append(request);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return request.defaultResult;
    }

    QList<lx::BoxRequest> boxes;
    std::deque<int> answers;
};

// Installs a RecordingDialogs for the lifetime of the object and restores the default after.
class ScopedRecordingDialogs
{
public:
    ScopedRecordingDialogs()
    {
        auto d = std::make_unique<RecordingDialogs>();
        m_dialogs = d.get();
        lx::SetUserDialogs(std::move(d));
    }
    ~ScopedRecordingDialogs() { lx::SetUserDialogs(nullptr); }
    RecordingDialogs &operator*() { return *m_dialogs; }
    RecordingDialogs *operator->() { return m_dialogs; }

private:
    RecordingDialogs *m_dialogs;
};

} // namespace lxtest
