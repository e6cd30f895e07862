// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulsesound.h"

#include "core/tone.h"

#include <QtGlobal>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

using namespace std::chrono_literals;

namespace {

// A server that went away is looked for again this often while a sound waits for it.
constexpr pa_usec_t kRetryUsec = 1'000'000;
// A connection or a stream not ready by then is given up and tried afresh. A server coming up
// may accept a connection and never answer it (pipewire-pulse whose WirePlumber died that very
// moment), and waiting on it would leave the alarm silent for good.
constexpr pa_usec_t kSetupUsec = 2'000'000;
// Settings a server keeps for a kind of stream (WirePlumber's restore-stream) are applied just
// after the stream appears, over the unmuted start and the level asked for. For this long after
// the alarm's stream is ready, a mute or level it did not ask for is undone; later changes are the
// user's, made in a mixer while it rings, and hold for that alarm.
constexpr pa_usec_t kSettleUsec = 1'500'000;
// A ringing alarm's stream asks for more every kRefillUsec. One that has not asked for this long
// is stuck: a WirePlumber that was restarted may never link a stream it did not see appear, and
// the server still calls it ready. It is made anew.
constexpr pa_usec_t kStuckUsec = 1'000'000;
// A beep that cannot start within this time is dropped: a late beep is no beep.
constexpr auto kBeepGrace = 500ms;
// The servers' stand-in sink when there is no output hardware (PulseAudio's module-always-sink,
// pipewire-pulse's own): it plays into nothing, so it is no sound card.
constexpr std::string_view kStandInSink = "auto_null";
// A looping sound keeps this much queued and is topped up in steps of half of it: a few
// wake-ups a second. Stop drops the queue, so its length never delays the silence.
constexpr pa_usec_t kQueueUsec = 500'000;
constexpr pa_usec_t kRefillUsec = 250'000;
// Playing starts once this much is queued; the first fill queues far more at once.
constexpr pa_usec_t kStartUsec = 20'000;
constexpr auto kCountWait = 2s;

// A soft A5 with a touch of its octave; the trailing silence lets the fade play out before the
// stream is drained and closed.
constexpr ToneShape kBeep{
    .frequencyHz = 880.0,
    .length = 150ms,
    .amplitude = 0.4,
    .overtone = 0.25,
    .attack = 8ms,
    .release = 60ms,
    .silenceAfter = 60ms,
};
constexpr int kBeepRate = 44100;

void release(pa_operation* operation) {
    if (operation)
        pa_operation_unref(operation);
}

void cancel(pa_operation*& operation) {
    if (!operation)
        return;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
}

// A timer on the sound thread's loop, due `after` from now.
pa_time_event* startTimer(pa_mainloop_api* api, pa_usec_t after, pa_time_event_cb_t callback, void* self) {
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), after);
    return api->time_new(api, &when, callback, self);
}

void cancel(pa_mainloop_api* api, pa_time_event*& event) {
    if (!event)
        return;
    api->time_free(event);
    event = nullptr;
}

// Without a main loop (it could not be made) there is nothing to lock and nothing to do.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* loop) : loop_(loop) {
        if (loop_)
            pa_threaded_mainloop_lock(loop_);
    }
    ~MainloopLock() {
        if (loop_)
            pa_threaded_mainloop_unlock(loop_);
    }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

} // namespace

// Everything below the public calls runs with the main loop's lock held: libpulse calls back on
// its own thread with the lock taken, and the public calls take it for the few calls they make.
class PulseEngine {
public:
    PulseEngine();
    ~PulseEngine();
    PulseEngine(const PulseEngine&) = delete;
    PulseEngine& operator=(const PulseEngine&) = delete;

    // Null when no main loop could be made: then nothing sounds, and that was reported.
    pa_threaded_mainloop* loop() const { return loop_; }
    pa_mainloop_api* api() const { return api_; }
    pa_context* readyContext() const { return ready_ ? context_ : nullptr; }
    int sinkCount(std::chrono::milliseconds wait);

    void attach(PulseVoice* voice) { voices_.push_back(voice); }
    void detach(PulseVoice* voice) { std::erase(voices_, voice); }
    // A voice wants to sound: connect now unless a connection or a retry is already under way.
    void needConnection();
    // A voice that should sound has no stream: try again in a moment.
    void scheduleRetry();
    // Starts over with a new connection, in a moment: the old one failed, or the server never
    // completed it or a stream on it.
    void reconnect();
    // Said once until sound flows again, so that an outage is one line, not one a second.
    void report(const char* what, int error);
    void soundFlows() { reported_ = false; }
    // Follow changes of our streams while one of them settles (see kSettleUsec), else only the
    // server's: a quiet process hears nothing of other programs' streams.
    void watchStreams();

private:
    void connect();
    void dropContext();
    bool anyoneWaiting() const;
    void wakeWaiters();

    static void onContextState(pa_context* context, void* self);
    static void onSubscription(pa_context* context, pa_subscription_event_type_t type, uint32_t index,
                               void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onSinkInfo(pa_context* context, const pa_sink_info* info, int last, void* self);
    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self);
    static void onSetupTimeout(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
    pa_time_event* retry_ = nullptr;
    pa_time_event* setup_ = nullptr; // the connection's deadline
    pa_subscription_mask_t watched_ = PA_SUBSCRIPTION_MASK_NULL;
    bool reported_ = false;
    std::string defaultSink_;
    std::vector<PulseVoice*> voices_;

    // The start-up count: asked from the user interface thread, answered on the loop's.
    bool sinksAsked_ = false;
    bool sinksKnown_ = false;
    int sinks_ = 0;
    std::mutex waitMutex_;
    std::condition_variable waitChanged_;
    unsigned events_ = 0;
};

class PulseVoice final : public AlarmSound {
public:
    PulseVoice(std::shared_ptr<PulseEngine> engine, bool loops);
    ~PulseVoice() override;
    PulseVoice(const PulseVoice&) = delete;
    PulseVoice& operator=(const PulseVoice&) = delete;

    void play(std::shared_ptr<const PcmSound> sound) override;
    void stop() override;
    void setVolume(double decibels) override;

    // With the lock held, from the engine.
    bool loops() const { return loops_; }
    bool missingStream() const { return wanted_ && !stream_; }
    bool settling() const { return settle_ != nullptr; }
    void open(pa_context* context);
    void forget();
    void moveTo(pa_context* context, const std::string& sink);
    void streamChanged(pa_context* context, uint32_t index);

private:
    void close();
    void dropPending();
    void applyVolume();
    void fill(std::size_t bytes);
    pa_cvolume volume() const;
    pa_time_event* timer(pa_usec_t after, pa_time_event_cb_t callback);

    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);
    static void onStreamInfo(pa_context* context, const pa_sink_input_info* info, int last, void* self);
    static void onSetupTimeout(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self);
    static void onSettled(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self);
    static void onWatchdog(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self);

    std::shared_ptr<PulseEngine> engine_;
    const bool loops_;
    std::shared_ptr<const PcmSound> sound_;
    bool wanted_ = false;   // should be sounding
    bool finished_ = false; // a sound played once has been queued to its end
    std::size_t frame_ = 0; // the next frame to queue
    double decibels_ = 0.0;
    double streamDecibels_ = 0.0;
    std::chrono::steady_clock::time_point asked_; // when a beep was asked for
    pa_stream* stream_ = nullptr;
    // Everything below calls back with this voice: cancelled whenever the stream goes.
    pa_operation* drain_ = nullptr;
    pa_operation* info_ = nullptr;
    pa_time_event* setup_ = nullptr;  // the stream's deadline to be ready
    pa_time_event* settle_ = nullptr; // the end of the settling after it is ready
    pa_time_event* watchdog_ = nullptr;
    unsigned requests_ = 0; // the server's requests for more, counted for the watchdog
    unsigned requestsSeen_ = 0;
};

// ---- engine -------------------------------------------------------------------------------------

PulseEngine::PulseEngine() {
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    if (!loop) {
        report("no main loop for the sound output", PA_ERR_INTERNAL);
        return;
    }
    pa_threaded_mainloop_set_name(loop, "quorvane-sound");
    if (pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        report("the sound output's thread did not start", PA_ERR_INTERNAL);
        return;
    }
    loop_ = loop;
    api_ = pa_threaded_mainloop_get_api(loop_);
    // Connected from the start, so the first alarm need not wait for it.
    MainloopLock lock(loop_);
    connect();
}

PulseEngine::~PulseEngine() {
    if (!loop_)
        return;
    {
        MainloopLock lock(loop_);
        cancel(api_, retry_);
        dropContext();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void PulseEngine::report(const char* what, int error) {
    if (reported_)
        return;
    reported_ = true;
    qWarning("Sound output: %s (%s); trying again", what, pa_strerror(error));
}

void PulseEngine::connect() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Quorvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "quorvane");
    context_ = pa_context_new_with_proplist(api_, "Quorvane", properties);
    pa_proplist_free(properties);
    if (!context_) {
        report("no connection could be made", PA_ERR_INTERNAL);
        scheduleRetry();
        return;
    }
    pa_context_set_state_callback(context_, &PulseEngine::onContextState, this);
    pa_context* context = context_;
    // A failure may be reported from inside the call, which then has dropped the context already.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        if (context_ == context) {
            report("no sound server", pa_context_errno(context));
            dropContext();
            scheduleRetry();
        }
        return;
    }
    if (context_ == context && !ready_)
        setup_ = startTimer(api_, kSetupUsec, &PulseEngine::onSetupTimeout, this);
}

// Disconnected, not just let go: a connection the server still holds half made keeps its
// resources there, and a server coming up may serve nobody else while it waits on one.
void PulseEngine::dropContext() {
    ready_ = false;
    watched_ = PA_SUBSCRIPTION_MASK_NULL;
    cancel(api_, setup_);
    for (PulseVoice* voice : voices_)
        voice->forget();
    if (!context_)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

void PulseEngine::reconnect() {
    dropContext();
    sinksAsked_ = false;
    wakeWaiters();
    scheduleRetry();
}

void PulseEngine::onSetupTimeout(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    api->time_free(event);
    engine->setup_ = nullptr;
    engine->report("the sound server did not answer", PA_ERR_TIMEOUT);
    engine->reconnect();
}

bool PulseEngine::anyoneWaiting() const {
    return std::ranges::any_of(voices_, [](const PulseVoice* v) { return v->loops() && v->missingStream(); });
}

void PulseEngine::needConnection() {
    if (!context_ && !retry_)
        connect();
}

void PulseEngine::scheduleRetry() {
    if (!loop_ || retry_ || !anyoneWaiting())
        return;
    retry_ = startTimer(api_, kRetryUsec, &PulseEngine::onRetry, this);
}

void PulseEngine::onRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    api->time_free(event);
    engine->retry_ = nullptr;
    if (!engine->anyoneWaiting())
        return;
    if (!engine->context_) {
        engine->connect();
        return;
    }
    if (pa_context* context = engine->readyContext()) {
        for (PulseVoice* voice : engine->voices_)
            if (voice->missingStream())
                voice->open(context);
        engine->scheduleRetry();
    }
}

void PulseEngine::watchStreams() {
    if (!ready_)
        return;
    const bool settling = std::ranges::any_of(voices_, [](const PulseVoice* v) { return v->settling(); });
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                          (settling ? PA_SUBSCRIPTION_MASK_SINK_INPUT : 0));
    if (mask == watched_)
        return;
    watched_ = mask;
    release(pa_context_subscribe(context_, mask, nullptr, nullptr));
}

void PulseEngine::onContextState(pa_context* context, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        engine->ready_ = true;
        cancel(engine->api_, engine->setup_);
        pa_context_set_subscribe_callback(context, &PulseEngine::onSubscription, engine);
        engine->watchStreams();
        release(pa_context_get_server_info(context, &PulseEngine::onServerInfo, engine));
        for (PulseVoice* voice : engine->voices_)
            if (voice->missingStream())
                voice->open(context);
        engine->wakeWaiters();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // libpulse holds the context through this call, so it may be let go here.
        engine->report("lost the sound server", pa_context_errno(context));
        engine->reconnect();
        break;
    default:
        break;
    }
}

void PulseEngine::onSubscription(pa_context* context, pa_subscription_event_type_t type, uint32_t index,
                                 void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
    case PA_SUBSCRIPTION_EVENT_SERVER:
        release(pa_context_get_server_info(context, &PulseEngine::onServerInfo, self));
        break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_CHANGE)
            for (PulseVoice* voice : engine->voices_)
                voice->streamChanged(context, index);
        break;
    default:
        break;
    }
}

// The user chose another output (or the one in use went away): a sounding alarm follows it.
void PulseEngine::onServerInfo(pa_context* context, const pa_server_info* info, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    if (!info || !info->default_sink_name || engine->defaultSink_ == info->default_sink_name)
        return;
    const bool first = engine->defaultSink_.empty();
    engine->defaultSink_ = info->default_sink_name;
    if (first)
        return;
    for (PulseVoice* voice : engine->voices_)
        voice->moveTo(context, engine->defaultSink_);
}

void PulseEngine::onSinkInfo(pa_context*, const pa_sink_info* info, int last, void* self) {
    auto* engine = static_cast<PulseEngine*>(self);
    if (last != 0) {
        engine->sinksKnown_ = true;
        engine->wakeWaiters();
    } else if (info && (!info->name || info->name != kStandInSink)) {
        ++engine->sinks_;
    }
}

void PulseEngine::wakeWaiters() {
    {
        const std::lock_guard guard(waitMutex_);
        ++events_;
    }
    waitChanged_.notify_all();
}

int PulseEngine::sinkCount(std::chrono::milliseconds wait) {
    if (!loop_)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool connectTried = false;
    for (;;) {
        unsigned seen = 0;
        {
            MainloopLock lock(loop_);
            if (!context_ && !connectTried) {
                connectTried = true;
                connect();
            }
            if (!context_)
                return 0;
            if (ready_ && !sinksAsked_) {
                sinksAsked_ = true;
                sinksKnown_ = false;
                sinks_ = 0;
                pa_operation* listing =
                    pa_context_get_sink_info_list(context_, &PulseEngine::onSinkInfo, this);
                if (!listing) {
                    sinksAsked_ = false;
                    report("the outputs could not be listed", pa_context_errno(context_));
                    return 0;
                }
                release(listing);
            } else if (ready_ && sinksKnown_) {
                sinksAsked_ = false;
                return sinks_;
            }
            const std::lock_guard guard(waitMutex_);
            seen = events_;
        }
        std::unique_lock guard(waitMutex_);
        if (!waitChanged_.wait_until(guard, deadline, [&] { return events_ != seen; }))
            return 0;
    }
}

// ---- voice --------------------------------------------------------------------------------------

PulseVoice::PulseVoice(std::shared_ptr<PulseEngine> engine, bool loops)
    : engine_(std::move(engine)), loops_(loops) {
    MainloopLock lock(engine_->loop());
    engine_->attach(this);
}

PulseVoice::~PulseVoice() {
    MainloopLock lock(engine_->loop());
    close();
    engine_->detach(this);
}

void PulseVoice::play(std::shared_ptr<const PcmSound> sound) {
    MainloopLock lock(engine_->loop());
    close();
    sound_ = std::move(sound);
    wanted_ = engine_->loop() && sound_ && sound_->frames() > 0;
    if (!wanted_)
        return;
    asked_ = std::chrono::steady_clock::now();
    if (pa_context* context = engine_->readyContext())
        open(context);
    else
        engine_->needConnection();
}

void PulseVoice::stop() {
    MainloopLock lock(engine_->loop());
    wanted_ = false;
    close();
}

void PulseVoice::setVolume(double decibels) {
    MainloopLock lock(engine_->loop());
    decibels_ = decibels;
    applyVolume();
}

void PulseVoice::applyVolume() {
    pa_context* context = engine_->readyContext();
    if (!context || !stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return; // a stream still being set up takes it when it is ready
    const pa_cvolume v = volume();
    release(pa_context_set_sink_input_volume(context, pa_stream_get_index(stream_), &v, nullptr, nullptr));
    streamDecibels_ = decibels_;
}

pa_cvolume PulseVoice::volume() const {
    pa_cvolume v;
    pa_cvolume_set(&v, static_cast<unsigned>(sound_->channels), pa_sw_volume_from_dB(decibels_));
    return v;
}

pa_time_event* PulseVoice::timer(pa_usec_t after, pa_time_event_cb_t callback) {
    return startTimer(engine_->api(), after, callback, this);
}

void PulseVoice::open(pa_context* context) {
    if (!sound_ || stream_)
        return;
    if (!loops_ && std::chrono::steady_clock::now() - asked_ > kBeepGrace) {
        wanted_ = false;
        return;
    }
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sound_->rate),
                                static_cast<uint8_t>(sound_->channels)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    pa_proplist* properties = pa_proplist_new();
    // The alarm is not an event sound: desktops keep a mute and a level for the event role
    // ("System Sounds"), which must not silence it. A role of its own keeps those apart; the
    // beep is an event sound like any other.
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, loops_ ? "alarm" : "event");
    stream_ = pa_stream_new_with_proplist(context, loops_ ? "Alarm" : "Beep", &format, &map, properties);
    pa_proplist_free(properties);
    if (!stream_) {
        engine_->report(loops_ ? "the alarm's stream could not be made"
                               : "the beep's stream could not be made",
                        pa_context_errno(context));
        if (!loops_)
            wanted_ = false;
        engine_->scheduleRetry();
        return;
    }
    pa_stream_set_state_callback(stream_, &PulseVoice::onStreamState, this);
    pa_stream_set_write_callback(stream_, &PulseVoice::onWrite, this);
    pa_buffer_attr buffer;
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kQueueUsec, &format));
    buffer.prebuf = static_cast<uint32_t>(pa_usec_to_bytes(kStartUsec, &format));
    buffer.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kRefillUsec, &format));
    buffer.fragsize = static_cast<uint32_t>(-1);
    frame_ = 0;
    finished_ = false;
    const pa_cvolume v = volume();
    streamDecibels_ = decibels_;
    // Unmuted at the panel's level, whatever the server kept from an earlier alarm: a user who
    // muted one alarm in a mixer silenced that alarm, not the next. (PulseAudio's stream-restore
    // keeps its hands off a stream that brings both.)
    const auto flags = loops_ ? PA_STREAM_START_UNMUTED : PA_STREAM_NOFLAGS;
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, &v, nullptr) < 0) {
        engine_->report("the server refused the stream", pa_context_errno(context));
        forget();
        engine_->scheduleRetry();
        return;
    }
    setup_ = timer(kSetupUsec, &PulseVoice::onSetupTimeout);
}

void PulseVoice::dropPending() {
    cancel(drain_);
    cancel(info_);
    pa_mainloop_api* api = engine_->api();
    cancel(api, setup_);
    cancel(api, watchdog_);
    if (settle_) {
        cancel(api, settle_);
        engine_->watchStreams();
    }
}

// The stream was lost with its connection: let it go without a word to the server.
void PulseVoice::forget() {
    if (!stream_)
        return;
    dropPending();
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    if (!loops_)
        wanted_ = false; // a late beep is no beep
}

// Cork and flush before the stream goes, so nothing queued reaches the speaker.
void PulseVoice::close() {
    if (!stream_)
        return;
    dropPending();
    pa_stream* stream = stream_;
    stream_ = nullptr;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (pa_stream_get_state(stream) == PA_STREAM_READY) {
        release(pa_stream_cork(stream, 1, nullptr, nullptr));
        release(pa_stream_flush(stream, nullptr, nullptr));
    }
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void PulseVoice::moveTo(pa_context* context, const std::string& sink) {
    if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY)
        release(pa_context_move_sink_input_by_name(context, pa_stream_get_index(stream_), sink.c_str(),
                                                   nullptr, nullptr));
}

void PulseVoice::streamChanged(pa_context* context, uint32_t index) {
    if (!settle_ || !stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY ||
        pa_stream_get_index(stream_) != index)
        return;
    cancel(info_);
    info_ = pa_context_get_sink_input_info(context, index, &PulseVoice::onStreamInfo, this);
}

// A stored mute or level the server put on the settling alarm is undone.
void PulseVoice::onStreamInfo(pa_context* context, const pa_sink_input_info* info, int last, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    if (last != 0) {
        release(voice->info_);
        voice->info_ = nullptr;
        return;
    }
    if (!info || !voice->settle_)
        return;
    if (info->mute)
        release(pa_context_set_sink_input_mute(context, info->index, 0, nullptr, nullptr));
    // Within a rounding of the level asked for: a server that stores volumes as floats reports
    // ours a step off, and setting it again would only bring another change.
    const double level = pa_sw_volume_to_dB(pa_cvolume_max(&info->volume));
    if (!(std::abs(level - voice->decibels_) <= 0.05)) {
        const pa_cvolume wanted = voice->volume();
        release(pa_context_set_sink_input_volume(context, info->index, &wanted, nullptr, nullptr));
    }
}

void PulseVoice::onSetupTimeout(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    api->time_free(event);
    voice->setup_ = nullptr;
    voice->engine_->report("the server did not set up the stream", PA_ERR_TIMEOUT);
    voice->engine_->reconnect();
}

void PulseVoice::onSettled(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    api->time_free(event);
    voice->settle_ = nullptr;
    voice->engine_->watchStreams();
}

void PulseVoice::fill(std::size_t bytes) {
    if (!sound_ || finished_ || !stream_)
        return;
    const auto channels = static_cast<std::size_t>(sound_->channels);
    const std::size_t frameBytes = sizeof(float) * channels;
    const std::size_t total = sound_->frames();
    void* data = nullptr;
    std::size_t room = bytes / frameBytes * frameBytes;
    if (room == 0 || pa_stream_begin_write(stream_, &data, &room) < 0 || !data)
        return;
    const std::size_t want = room / frameBytes;
    auto* out = static_cast<float*>(data);
    std::size_t written = 0;
    while (written < want && frame_ < total) {
        const std::size_t run = std::min(want - written, total - frame_);
        std::memcpy(out + written * channels, sound_->samples.data() + frame_ * channels, run * frameBytes);
        written += run;
        frame_ += run;
        if (frame_ == total && loops_)
            frame_ = 0;
    }
    if (written == 0) {
        pa_stream_cancel_write(stream_);
        return;
    }
    pa_stream_write(stream_, data, written * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    if (!loops_ && frame_ == total) {
        finished_ = true;
        cancel(drain_);
        drain_ = pa_stream_drain(stream_, &PulseVoice::onDrained, this);
    }
}

void PulseVoice::onWrite(pa_stream*, std::size_t bytes, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    ++voice->requests_;
    voice->fill(bytes);
}

void PulseVoice::onWatchdog(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    if (voice->requests_ != voice->requestsSeen_) {
        voice->requestsSeen_ = voice->requests_;
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), kStuckUsec);
        api->time_restart(event, &when);
        return;
    }
    api->time_free(event);
    voice->watchdog_ = nullptr;
    voice->engine_->report("the alarm's stream stopped playing", PA_ERR_TIMEOUT);
    voice->close();
    if (pa_context* context = voice->engine_->readyContext())
        voice->open(context);
    else
        voice->engine_->scheduleRetry();
}

void PulseVoice::onDrained(pa_stream* stream, int, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    if (stream != voice->stream_)
        return;
    release(voice->drain_);
    voice->drain_ = nullptr;
    voice->wanted_ = false;
    voice->close();
}

void PulseVoice::onStreamState(pa_stream* stream, void* self) {
    auto* voice = static_cast<PulseVoice*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        cancel(voice->engine_->api(), voice->setup_);
        voice->engine_->soundFlows();
        if (voice->streamDecibels_ != voice->decibels_)
            voice->applyVolume();
        if (voice->loops_) {
            voice->requestsSeen_ = voice->requests_;
            voice->watchdog_ = voice->timer(kStuckUsec, &PulseVoice::onWatchdog);
            voice->settle_ = voice->timer(kSettleUsec, &PulseVoice::onSettled);
            voice->engine_->watchStreams();
            // What the server did before we were told the stream is ready.
            voice->streamChanged(pa_stream_get_context(stream), pa_stream_get_index(stream));
        }
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // Taken away by the server (its sink went, or someone ended it): a new one, in a moment.
        voice->engine_->report("the server ended the stream",
                               pa_context_errno(pa_stream_get_context(stream)));
        voice->forget();
        voice->engine_->scheduleRetry();
        break;
    default:
        break;
    }
}

// ---- the platform's face ------------------------------------------------------------------------

PulseSound::PulseSound() : engine_(std::make_shared<PulseEngine>()) {}

PulseSound::~PulseSound() = default;

int PulseSound::count() {
    return engine_->sinkCount(kCountWait);
}

std::unique_ptr<AlarmSound> PulseSound::newAlarmSound() {
    return std::make_unique<PulseVoice>(engine_, true);
}

void PulseSound::beep() {
    if (!beep_) {
        beep_ = std::make_unique<PulseVoice>(engine_, false);
        // Made at the first beep, not at start: most runs never beep.
        tone_ = std::make_shared<const PcmSound>(pcmFromS16(synthesizeTone(kBeep, kBeepRate), kBeepRate, 1));
    }
    beep_->play(tone_);
}

} // namespace quorvane
