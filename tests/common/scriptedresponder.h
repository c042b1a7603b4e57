#pragma once
#include "qtprint.h"
#include "support/dialogservice.h"
#include <deque>
#include <functional>
#include <vector>

// Answers the program's dialogs in tests as told, and records every request.
// A request that finds no answer queued fails the running test and is
// answered with the cancel result (0 for windows, Cancel/No/OK for boxes).
//
//   ScriptedResponder r;             // installs itself, removes itself at scope end
//   r.answer(nvx::mrYes);            // next dialog: press Yes
//   r.answerFile("/tmp/x.pdf");      // next file dialog: choose this file
//   r.answerWith([](const nvx::DialogRequest& q) { ...drive q.dialog...; return nvx::DialogAnswer{1}; });
//   ... code under test ...
//   EXPECT_EQ(r.asked().at(0).text, "...");
class ScriptedResponder : public nvx::DialogResponder {
public:
    using Handler = std::function<nvx::DialogAnswer(const nvx::DialogRequest&)>;

    ScriptedResponder();
    ~ScriptedResponder() override;

    ScriptedResponder& answer(int result);
    ScriptedResponder& answerFile(const QString& fileName);
    ScriptedResponder& answerWith(Handler handler);

    const std::vector<nvx::DialogRequest>& asked() const { return m_asked; }
    const nvx::DialogRequest& last() const;
    std::size_t pending() const { return m_queue.size(); }
    void clear();

    nvx::DialogAnswer respond(const nvx::DialogRequest& request) override;

private:
    nvx::DialogResponder* m_previous;
    std::deque<Handler> m_queue;
    std::vector<nvx::DialogRequest> m_asked;
};
