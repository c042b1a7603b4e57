/*
 * Installs itself as the dialog service's responder for its lifetime and puts back the one it
 * replaced when destroyed, so nested instances must end in reverse order. Queued handlers answer
 * requests first in, first out. Each request is recorded before it is answered. answer and
 * answerFile wrap fixed results as handlers.
 */
#include "scriptedresponder.h"
#include <QDialog>
#include <gtest/gtest.h>

ScriptedResponder::ScriptedResponder() : m_previous(nvx::DialogService::responder())
{
    nvx::DialogService::setResponder(this);
}

ScriptedResponder::~ScriptedResponder()
{
    nvx::DialogService::setResponder(m_previous);
}

ScriptedResponder& ScriptedResponder::answer(int result)
{
    return answerWith([result](const nvx::DialogRequest&) { return nvx::DialogAnswer{result, {}, {}}; });
}

ScriptedResponder& ScriptedResponder::answerFile(const QString& fileName)
{
    return answerWith([fileName](const nvx::DialogRequest&) {
        // An empty file name answers 0, as a cancelled dialog; any other name answers 1 with that
        // name.
        return nvx::DialogAnswer{fileName.isEmpty() ? 0 : 1, fileName, {}};
    });
}

ScriptedResponder& ScriptedResponder::answerWith(Handler handler)
{
    m_queue.push_back(std::move(handler));
    return *this;
}

const nvx::DialogRequest& ScriptedResponder::last() const
{
    static const nvx::DialogRequest none;
    // A default request, static so the returned reference outlives the call when nothing was asked
    // yet.
    return m_asked.empty() ? none : m_asked.back();
}

void ScriptedResponder::clear()
{
    m_queue.clear();
    m_asked.clear();
}

nvx::DialogAnswer ScriptedResponder::respond(const nvx::DialogRequest& request)
{
    // Recorded before the queue is checked, so unanswered requests also show in asked().
    m_asked.push_back(request);
    if (m_queue.empty()) {
        ADD_FAILURE() << "unanswered dialog \"" << request.caption.toStdString()
                      << "\": " << request.text.toStdString();
        // A message box gets its most cautious button: Cancel if offered, else No, else OK.
        if (request.kind == nvx::DialogRequest::Message)
            return {request.buttons.contains(nvx::ButtonCaption(nvx::TMsgDlgBtn::mbCancel))   ? nvx::mrCancel
                        : request.buttons.contains(nvx::ButtonCaption(nvx::TMsgDlgBtn::mbNo)) ? nvx::mrNo
                                                                                              : nvx::mrOk,
                    {},
                    {}};
        return {0, {}, {}};
    }
    // Taken off the queue before it runs, so a dialog the handler opens gets the next queued
    // answer.
    Handler h = std::move(m_queue.front());
    m_queue.pop_front();
    return h(request);
}
