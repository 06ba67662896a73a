/*
 * Tests FirstConnectionGuard, which decides when retrying a connection should stop. giveUp replays
 * a table of timed steps against one guard started at 0 ms: failures go to attemptFailed, password
 * pauses to pause and resume, server progress to serverAnswered and channelUp, and clock checks to
 * isTimeUp. It then compares the index of the first step that stops the run with the expected one.
 * The rows cover the repeat count per cause, the causes that never count, the time bound and its
 * extension for an attempt in flight, and the changes after CONNECTED. remainingTime and
 * aShorterBound check the clock arithmetic directly.
 */
#include "backend/FirstConnectionGuard.h"

#include <QtTest>

// Registers ConnectionFailure with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(ConnectionFailure)

namespace {
// One step of a run: at `at` ms, a failed attempt (cause), a pause for a
// password ("pause"), its end ("resume"), the server's answer to the
// attempt under way ("answered"), the secure channel set up ("channel"),
// CONNECTED ("connected"), or a look at the
// clock ("tick").
struct Step
{
    qint64 at;
    QString what;
    // The server's own message, which is part of the cause: the same cause with different text
    // counts as a different failure. It is empty in most steps.
    QString serverText;
};
using Steps = QList<Step>;
} // namespace
// Qt Test stores column data in QVariant, so Steps must be a declared meta-type before
// addColumn<Steps> can be used.
Q_DECLARE_METATYPE(Steps)

// The rule that ends a first connection that cannot succeed.
class TestFirstConnectionGuard : public QObject
{
    Q_OBJECT

private slots:
    void giveUp_data()
    {
        QTest::addColumn<Steps>("steps");
        // The step at which the guard gives up; -1 when it never does.
        QTest::addColumn<int>("givesUpAt");

        // Three identical failures in a row stop the run at the third one, index 2; two are not
        // enough.
        QTest::newRow("same failure three times")
            << Steps {{1000, "certificate", ""}, {2000, "certificate", ""}, {3000, "certificate", ""}} << 2;
        QTest::newRow("twice is not enough") << Steps {{1000, "certificate", ""}, {2000, "certificate", ""}} << -1;
        // Any other cause in between resets the count, so certificate, certificate, tls-error,
        // certificate, certificate never reaches three.
        QTest::newRow("a different failure starts the count again") << Steps {{1000, "certificate", ""},
                                                                              {2000, "certificate", ""},
                                                                              {3000, "tls-error", ""},
                                                                              {4000, "certificate", ""},
                                                                              {5000, "certificate", ""}}
                                                                    << -1;
        // Cause and server text are compared together, so a, b, a are three different failures in
        // a row.
        QTest::newRow("the server's text counts as part of the cause")
            << Steps {{1000, "auth-failure", "a"}, {2000, "auth-failure", "b"}, {3000, "auth-failure", "a"}} << -1;
        // A server that counts attempts gets a second login, no third.
        QTest::newRow("a server's refusal twice") << Steps {{1000, "auth-failure", "no shared cipher"},
                                                            {2000, "auth-failure", "no shared cipher"},
                                                            {3000, "auth-failure", "no shared cipher"}}
                                                  << 1;
        // A refusal with server text stops at its second repeat, index 1, for both texts shown
        // here; a different failure between the two resets it, as the next row shows.
        QTest::newRow("a server's refusal naming the login")
            << Steps {{1000, "auth-failure", "too many login attempts from your address"},
                      {2000, "auth-failure", "too many login attempts from your address"}}
            << 1;
        QTest::newRow("a server's refusal once") << Steps {{1000, "auth-failure", "no shared cipher"},
                                                           {2000, "tls-error", ""},
                                                           {3000, "auth-failure", "no shared cipher"}}
                                                 << -1;
        // auth-challenge never counts, however often the same question repeats.
        QTest::newRow("the server's questions do not count") << Steps {{1000, "auth-challenge", "Enter PIN"},
                                                                       {2000, "auth-challenge", "Enter PIN"},
                                                                       {3000, "auth-challenge", "Enter PIN"}}
                                                             << -1;
        // auth-failure with no server text neither counts nor resets a count: in the next row it
        // sits between no-answer failures, and the third no-answer, index 3, still stops the run.
        QTest::newRow("refused credentials do not count") << Steps {{1000, "auth-failure", ""},
                                                                    {2000, "auth-failure", ""},
                                                                    {3000, "auth-failure", ""},
                                                                    {4000, "auth-failure", ""}}
                                                          << -1;
        QTest::newRow("refused credentials do not break a count") << Steps {{1000, "no-answer", ""},
                                                                            {2000, "no-answer", ""},
                                                                            {3000, "auth-failure", ""},
                                                                            {4000, "no-answer", ""}}
                                                                  << 3;
        // The default bound is 60000 ms of watched time: a tick at 59999 passes, and one at 60000
        // stops.
        QTest::newRow("time is up at 60 s") << Steps {{59999, "tick", ""}, {60000, "tick", ""}} << 1;
        // A failure that arrives after the bound has passed stops the run by itself, at index 0.
        QTest::newRow("one failure after 60 s") << Steps {{61000, "no-answer", ""}} << 0;
        // The pause from 10000 to 70000 freezes the clock, so the 60000 ms of watched time run out
        // only at 120000.
        QTest::newRow("password time does not count")
            << Steps {{10000, "pause", ""}, {70000, "resume", ""}, {119999, "tick", ""}, {120000, "tick", ""}} << 3;
        QTest::newRow("time stands still while paused") << Steps {{10000, "pause", ""}, {100000, "tick", ""}} << -1;
        // Once connected, the driver below no longer asks isTimeUp, and repeated ping-restart
        // failures do not count.
        QTest::newRow("never after a first CONNECTED") << Steps {{1000, "connected", ""},
                                                                 {2000, "ping-restart", ""},
                                                                 {3000, "ping-restart", ""},
                                                                 {4000, "ping-restart", ""},
                                                                 {200000, "tick", ""}}
                                                       << -1;
        // The server asks to be tried later: only the bound ends that.
        QTest::newRow("a temporary refusal is no repeat") << Steps {{1000, "auth-temporary", "busy"},
                                                                    {32000, "auth-temporary", "busy"},
                                                                    {33000, "auth-temporary", "busy"},
                                                                    {34000, "auth-temporary", "busy"},
                                                                    {59999, "tick", ""},
                                                                    {60000, "tick", ""}}
                                                          << 5;
        // auth-temporary does not count toward a repeat, but it does reset one; in the previous
        // row only the bound ends the run, at index 5.
        QTest::newRow("a temporary refusal breaks a count") << Steps {{1000, "certificate", ""},
                                                                      {2000, "certificate", ""},
                                                                      {3000, "auth-temporary", "busy"},
                                                                      {4000, "certificate", ""}}
                                                            << -1;
        // The bound ends an attempt that cannot succeed, not one in flight.
        QTest::newRow("an answered attempt runs past the bound")
            << Steps {{1000, "answered", ""}, {60000, "tick", ""}, {119999, "tick", ""}} << -1;
        // An answered attempt is not ended by the 60000 bound; the tick at 120000 ends it.
        QTest::newRow("but not for ever")
            << Steps {{1000, "answered", ""}, {119999, "tick", ""}, {120000, "tick", ""}} << 2;
        // A failure after serverAnswered removes the in-flight extension, so the plain bound
        // applies at the 60000 tick.
        QTest::newRow("an attempt that failed before the bound")
            << Steps {{1000, "answered", ""}, {2000, "no-answer", ""}, {60000, "tick", ""}} << 2;
        // The link dropped inside the exchange and came back: the engine's
        // next attempt gets its chance.
        QTest::newRow("the next attempt after one in flight")
            << Steps {{1000, "answered", ""}, {61000, "tls-error", ""}, {62000, "answered", ""},
                      {62100, "channel", ""}, {100000, "tick", ""},     {100500, "connected", ""},
                      {300000, "tick", ""}}
            << -1;
        // The same when the exchange ran out just before the bound.
        QTest::newRow("one in flight that failed just before the bound")
            << Steps {{1000, "answered", ""},  {59700, "tls-error", ""}, {60000, "tick", ""},
                      {60500, "answered", ""}, {60600, "channel", ""},   {61000, "connected", ""}}
            << -1;
        // A link failure of an answered attempt, here at 59700, gives the next attempt 10000 ms
        // from that failure: 69699 passes and 69700 stops.
        QTest::newRow("its next attempt gets nowhere")
            << Steps {{1000, "answered", ""}, {59700, "tls-error", ""}, {69699, "tick", ""}, {69700, "tick", ""}} << 3;
        // A refusal is the server's word, not a link that dropped.
        QTest::newRow("a refusal in flight at the bound") << Steps {{1000, "answered", ""},
                                                                    {61000, "auth-temporary", "busy"},
                                                                    {62000, "answered", ""},
                                                                    {62100, "channel", ""}}
                                                          << 1;
        // tls-error at 61000 is past the bound, yet it does not stop the run; it opens the 10000
        // ms grace, which runs out at 71000, index 3.
        QTest::newRow("the next attempt unanswered")
            << Steps {{1000, "answered", ""}, {61000, "tls-error", ""}, {70999, "tick", ""}, {71000, "tick", ""}} << 3;
        // A server that answers but cannot agree on the channel.
        QTest::newRow("the next attempt sets up no channel") << Steps {{1000, "answered", ""},
                                                                       {61000, "tls-error", ""},
                                                                       {62000, "answered", ""},
                                                                       {70999, "tick", ""},
                                                                       {71000, "tick", ""}}
                                                             << 4;
        // The grace allows one attempt only: a second failure inside it stops the run at once,
        // here tls-error at 63000, index 3.
        QTest::newRow("the next attempt fails too") << Steps {{1000, "answered", ""},
                                                              {61000, "tls-error", ""},
                                                              {62000, "answered", ""},
                                                              {63000, "tls-error", ""}}
                                                    << 3;
        // Here the second failure is auth-temporary at 63000, index 3, so the later answer, tick
        // and refusal are never applied.
        QTest::newRow("one chance only") << Steps {{1000, "answered", ""},           {61000, "tls-error", ""},
                                                   {62000, "answered", ""},          {63000, "auth-temporary", "busy"},
                                                   {64000, "answered", ""},          {65000, "tick", ""},
                                                   {66000, "auth-temporary", "busy"}}
                                         << 3;
        // Once connected, what waiting does not take away ends the
        // connection by the same count; an outage never does.
        QTest::newRow("after CONNECTED, a certificate") << Steps {{1000, "connected", ""},
                                                                  {2000, "certificate", ""},
                                                                  {3000, "certificate", ""},
                                                                  {4000, "certificate", ""}}
                                                        << 3;
        // Expired certificates count the same way after CONNECTED and stop the run at the third
        // one, index 3.
        QTest::newRow("after CONNECTED, an expired certificate") << Steps {{1000, "connected", ""},
                                                                           {2000, "certificate-expired", ""},
                                                                           {3000, "certificate-expired", ""},
                                                                           {4000, "certificate-expired", ""}}
                                                                 << 3;
        QTest::newRow("after CONNECTED, a TLS exchange that fails") << Steps {{1000, "connected", ""},
                                                                              {2000, "tls-error", ""},
                                                                              {3000, "tls-error", ""},
                                                                              {4000, "tls-error", ""}}
                                                                    << 3;
        // After CONNECTED, a refusal with server text still stops the run at its second
        // occurrence, index 2.
        QTest::newRow("after CONNECTED, a server's refusal") << Steps {{1000, "connected", ""},
                                                                       {2000, "auth-failure", "no shared cipher"},
                                                                       {3000, "auth-failure", "no shared cipher"}}
                                                             << 2;
        // Once connected, no-answer and auth-temporary never count and the tick is skipped, so
        // this run never stops.
        QTest::newRow("after CONNECTED, an outage")
            << Steps {{1000, "connected", ""},      {2000, "no-answer", ""},      {3000, "no-answer", ""},
                      {4000, "no-answer", ""},      {5000, "no-answer", ""},      {6000, "auth-temporary", ""},
                      {7000, "auth-temporary", ""}, {8000, "auth-temporary", ""}, {500000, "tick", ""}}
            << -1;
    }
    void giveUp()
    {
        QFETCH(Steps, steps);
        QFETCH(int, givesUpAt);
        // A default-constructed guard uses the 60000 ms bound the rows assume; starting it at 0
        // makes each step's at equal to the elapsed time.
        FirstConnectionGuard guard;
        guard.start(0);
        int gaveUpAt = -1;
        // As the failure-cause handler asks the connection's life.
        bool connected = false;
        // The loop ends at the first step that stops the run, so later steps are not applied.
        for (int i = 0; i < steps.size() && gaveUpAt < 0; ++i) {
            const Step &step = steps.at(i);
            bool stop = false;
            if (step.what == "pause")
                guard.pause(step.at);
            else if (step.what == "resume")
                guard.resume(step.at);
            else if (step.what == "connected")
                connected = true;
            else if (step.what == "answered")
                guard.serverAnswered();
            else if (step.what == "channel")
                guard.channelUp();
            else if (step.what == "tick")
                stop = !connected && guard.isTimeUp(step.at);
            else
                stop =
                    guard.attemptFailed(ConnectionFailure(step.what, "UDP 1194", step.serverText), step.at, connected);
            if (stop)
                gaveUpAt = i;
        }
        // A row expecting -1 checks that no step stopped the run.
        QCOMPARE(gaveUpAt, givesUpAt);
    }

    void remainingTime()
    {
        FirstConnectionGuard guard;
        // Before start nothing is watched, and time is never reported as up, even at 1000000.
        QVERIFY(!guard.isWatching());
        QVERIFY(!guard.isTimeUp(1000000));
        guard.start(5000);
        // 10000 ms have run since the start at 5000, which leaves 60000 - 10000 = 50000.
        QCOMPARE(guard.remainingMs(15000), qint64(50000));
        guard.pause(15000);
        // The guard is paused at 15000, so the 25000 ms up to 40000 do not count and 50000 still
        // remain.
        QCOMPARE(guard.remainingMs(40000), qint64(50000));
        guard.resume(40000);
        // From the resume at 40000, the remaining 50000 ms reach 90000, where remaining is 0 and
        // time is up.
        QCOMPARE(guard.remainingMs(90000), qint64(0));
        QVERIFY(guard.isTimeUp(90000));
        // A new start forgets the last run.
        guard.start(100000);
        // The start at 100000 resets the elapsed time, so time is not up at the start itself.
        QVERIFY(!guard.isTimeUp(100000));
    }

    // A shorter bound (a lab's) ends a silent first connection sooner, start
    // after start; an attempt the server answered still has the in-flight
    // limit, which the engine's own minute fits in.
    void aShorterBound()
    {
        // A guard built with 20000 uses that bound in place of 60000: 5000 ms in, 15000 remain.
        FirstConnectionGuard guard(20000);
        guard.start(0);
        QCOMPARE(guard.remainingMs(5000), qint64(15000));
        // Each start measures the bound from its own time, so 100000 + 20000 = 120000 is the first
        // moment time is up.
        guard.start(100000);
        QVERIFY(!guard.isTimeUp(119999));
        QVERIFY(guard.isTimeUp(120000));
        guard.start(200000);
        // After serverAnswered the shorter bound no longer applies; time is up exactly
        // IN_FLIGHT_LIMIT_MS after the start at 200000.
        guard.serverAnswered();
        QVERIFY(!guard.isTimeUp(200000 + FirstConnectionGuard::IN_FLIGHT_LIMIT_MS - 1));
        QVERIFY(guard.isTimeUp(200000 + FirstConnectionGuard::IN_FLIGHT_LIMIT_MS));
    }
};

QTEST_GUILESS_MAIN(TestFirstConnectionGuard)
#include "tst_firstconnectionguard.moc"
