/*
 * Simulates two ad networks and a consent service on the desktop, drawing their ads and forms as
 * ordinary interface panels. The services hold little themselves: they share one AdsHub, which
 * keeps the start-up flags, the panel on screen and a queue of delayed callbacks. A request reads
 * the settings, queues its outcome with After(), and the hub's Tick() delivers it at the start of
 * a later frame, then advances the ad on screen. Sync() wipes most of that state when a new engine
 * starts, so it has to run before the state is relied on.
 */
#include "platform/desktop/DesktopAds.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/base/Random.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/desktop/MainThread.h"
#include "src/core/platform/Platform.h"

namespace nw {

// ---------------------------------------------------------------- settings

namespace {
// Fills `n` key by key, so a refused value leaves that field as it was and the other keys still
// count. Only the first complaint is kept in `why`: a fillRate of 1.5 under ads.primary gives
// "ads.primary.fillRate: expected a number from 0 to 1", and later ones are dropped.
void ReadNetwork(const nlohmann::json& j, DesktopAdNetworkSettings& n, const std::string& where, std::string* why) {
    if (!j.is_object()) {
        if (why && why->empty()) *why = where + ": expected an object";
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const nlohmann::json& v = it.value();
        auto bad = [&](const char* what) {
            if (why && why->empty()) *why = where + "." + k + ": expected " + what;
        };
        if (k == "fillRate") {
            if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1) n.fillRate = v.get<double>(); else bad("a number from 0 to 1");
        } else if (k == "loadDelay" || k == "initDelay") {
            if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 60) (k == "loadDelay" ? n.loadDelay : n.initDelay) = v.get<double>();
            else bad("seconds from 0 to 60");
        } else if (k == "initFails" || k == "showFails") {
            if (v.is_boolean()) (k == "initFails" ? n.initFails : n.showFails) = v.get<bool>(); else bad("true or false");
        } else if (k == "failUnits") {
            // The list is replaced, not added to. It is emptied before the type check, so a value
            // that is no list leaves it empty, while a list with a few wrong entries keeps its
            // strings.
            n.failUnits.clear();
            if (!v.is_array()) bad("a list of ad unit ids");
            else
                for (auto& u : v)
                    if (u.is_string()) n.failUnits.push_back(u.get<std::string>()); else bad("a list of ad unit ids");
        } else {
            bad("a known key (fillRate, loadDelay, initDelay, initFails, showFails, failUnits)");
        }
    }
}
}  // namespace

// Null means nothing was set and gives the defaults without a complaint. Unknown keys and bad
// values are reported through `why` but don't stop the reading, so the result is usable whatever
// comes in.
DesktopAdsSettings DesktopAdsSettings::FromJson(const nlohmann::json& j, std::string* why) {
    DesktopAdsSettings s;
    if (j.is_null()) return s;
    if (!j.is_object()) {
        if (why) *why = "ads: expected an object";
        return s;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const nlohmann::json& v = it.value();
        auto bad = [&](const char* what) {
            if (why && why->empty()) *why = "ads." + k + ": expected " + what;
        };
        if (k == "primary") ReadNetwork(v, s.primary, "ads.primary", why);
        else if (k == "second") ReadNetwork(v, s.second, "ads.second", why);
        else if (k == "closeDelay" || k == "rewardedLength") {
            if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 120) (k == "closeDelay" ? s.closeDelay : s.rewardedLength) = v.get<double>();
            else bad("seconds from 0 to 120");
        } else if (k == "autoClose") {
            // Three states: 1 and 0 are explicit choices, while null leaves the default alone.
            // AutoClose() takes a negative value to mean that no choice was made.
            if (v.is_boolean()) s.autoClose = v.get<bool>() ? 1 : 0;
            else if (!v.is_null()) bad("true, false or null");
        } else if (k == "consent") {
            if (v.is_object()) s.consent = v; else bad("an object");
        } else {
            bad("a known key (primary, second, closeDelay, rewardedLength, autoClose, consent)");
        }
    }
    return s;
}

// Parses the settings afresh on each call, so a changed setting counts from the next use. Requests
// that have already copied the settings into their queued callback keep the old ones.
DesktopAdsSettings DesktopAdsSettings::Current() {
    std::string why;
    DesktopAdsSettings s = FromJson(Probe::Setting("ads"), &why);
    if (!why.empty()) {
        // TickShowing() comes through here on each frame with an ad up, so a complaint is logged
        // only when it differs from the last one reported.
        static std::string reported;
        if (reported != why) Log::Warning("Ad settings: " + why + "; the default stands for it");
        reported = why;
    }
    return s;
}

// ---------------------------------------------------------------- the shared main-thread state

namespace {

// Takes 0xRRGGBB, with alpha apart: 0xffd25a becomes 255, 210 and 90 over 255, about 1, 0.82 and
// 0.35.
Color Hex(uint32_t rgb, float a = 1) { return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a}; }

// `size` is added to the span between the anchors. With equal anchors it is the size itself; with
// anchors {0, 0} and {1, 1} a size of {0, 0} fills the parent, which is how the full-screen panels
// are made.
RectTransform* MakeRect(const std::string& name, Transform* parent, Vector2 amin, Vector2 amax, Vector2 pivot, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(amin, amax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
}
Image* MakeBox(const std::string& name, Transform* parent, Vector2 amin, Vector2 amax, Vector2 pivot, Vector2 pos, Vector2 size, Color c) {
    auto* img = MakeRect(name, parent, amin, amax, pivot, pos, size)->gameObject()->AddComponent<Image>();
    img->color = c;
    return img;
}
Text* MakeLabel(const std::string& name, Transform* parent, const std::string& text, int fontSize, Color c, Vector2 pos, Vector2 size,
                TextAnchor align = TextAnchor::MiddleCenter) {
    auto* t = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size)->gameObject()->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = c;
    t->alignment = align;
    // Labels take no hits, so a pointer over a caption lands on the box or button behind it.
    t->raycastTarget = false;
    return t;
}
// Takes a single anchor point, used as both minimum and maximum, so the button keeps its size
// whatever the parent's. The caption is a child object, which Open() looks up again to change its
// wording.
Button* MakeButton(const std::string& name, Transform* parent, const std::string& label, Vector2 amin, Vector2 pivot, Vector2 pos, Vector2 size,
                   Color c, std::function<void()> onClick) {
    Image* img = MakeBox(name, parent, amin, amin, pivot, pos, size, c);
    auto* b = img->gameObject()->AddComponent<Button>();
    b->onClick.AddListener(std::move(onClick));
    MakeLabel("Label", img->transform(), label, 40, Color::white(), {0, 0}, size);
    return b;
}

// One queued callback. `due` is on the Time::realtimeSinceStartup() clock, and `seq` grows with
// each request, so callbacks due at the same moment run in the order they were asked for.
struct Timed {
    double due = 0;
    uint64_t seq = 0;
    std::function<void()> fn;
};

// What a full-screen ad on screen needs to know.
struct Showing {
    std::string kind;            // probe name: interstitial, rewarded, ..., ovaroRewarded
    bool rewarded = false;
    double openedAt = 0;
    // Set once when the full length has been watched. It stops a second reward and decides whether
    // Close() reports the ad as completed.
    bool rewardGiven = false;
    bool closable = false;
    // These refs test false once their object is gone, so each is checked before use: a scene
    // change can take the panel away without Close() being called.
    Ref<GameObject> panel;
    Ref<Text> countdown;
    Ref<GameObject> closeButton;
    Ref<Text> closeLabel;
    std::function<void()> onReward;
    std::function<void(bool completed)> onClosed;
    // When closing became or becomes possible, on the same clock as openedAt. It stays at -1 for a
    // rewarded ad until the reward is given, which keeps the automatic close from firing.
    double closableAt = -1;
};

// The single owner of everything the two networks and the consent service share, so that one
// network can see that the other has an ad up. It has no locking and is meant for the main thread.
class AdsHub {
public:
    static AdsHub& Get() {
        // The object is created on first use and not deleted, so it can't be destroyed ahead of
        // something that still uses it at exit.
        static auto* hub = new AdsHub();
        return *hub;
    }

    // A new engine is a new run of the game: nothing loaded, nothing queued, nothing shown.
    void Sync() {
        // The token tells one engine run from the next. When it has changed, queued callbacks are
        // dropped without being called, and an ad that was showing is forgotten without its
        // onClosed.
        const uint64_t token = MainThread::CurrentToken();
        if (token == token_) return;
        token_ = token;
        queue_.clear();
        showing_.reset();
        root_ = nullptr;
        primaryInit = primaryInitStarted = false;
        secondInit = secondInitStarted = false;
        secondLoaded.clear();
        consentResolved = false;
        consentStatus = ConsentStatus::Unknown;
        // Seeding from the engine's seed makes the fill decisions repeat: the same seed and the
        // same order of requests give the same fills and refusals.
        if (Engine* e = Engine::CurrentOrNull()) rng_.Seed(e->options().seed ^ 0xad5u);
    }

    DesktopAdsSettings Settings() const { return DesktopAdsSettings::Current(); }
    bool Offline() const { return Platform::Reachability().internetReachability() == NetworkReachability::NotReachable; }
    // A unit listed in failUnits is refused even at a fill rate of 1. From 1 up no random number
    // is drawn; below that, a rate of 0.25 fills on a draw of 0.1 and refuses on 0.6.
    bool Fills(const DesktopAdNetworkSettings& n, const std::string& unit) {
        if (std::find(n.failUnits.begin(), n.failUnits.end(), unit) != n.failUnits.end()) return false;
        if (n.fillRate >= 1) return true;
        return rng_.Value() < n.fillRate;
    }
    // An explicit setting wins. Otherwise ads close themselves when the engine is headless or
    // there is none, since no one is there to press the button.
    bool AutoClose() const {
        const int a = Settings().autoClose;
        if (a >= 0) return a == 1;
        Engine* e = Engine::CurrentOrNull();
        return !e || e->options().headless;
    }

    // Runs `fn` on the main thread `seconds` of real time from now (at a frame's step 1).
    void After(double seconds, std::function<void()> fn) {
        // Syncing has to come first: if a new engine has just started, the next Tick() would
        // otherwise find the token changed and clear this entry with the old ones.
        Sync();
        // Even a delay of 0 waits for a Tick(), so a caller is not called back from inside its own
        // request.
        queue_.push_back({Time::realtimeSinceStartup() + seconds, nextSeq_++, std::move(fn)});
    }

    // Runs what is due, then advances the ad on screen. That order lets an ad's queued opening
    // events arrive before the timer can close it in the same tick.
    void Tick() {
        Sync();
        const double now = Time::realtimeSinceStartup();
        // Due work in the order it was asked for; work added while running waits for its turn.
        std::vector<Timed> due;
        std::stable_sort(queue_.begin(), queue_.end(), [](const Timed& a, const Timed& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
        // The queue is sorted by now, so everything before the split is due. At now = 5.0, entries
        // due at 4.9 and 5.0 run and one at 5.2 stays; the tiny margin absorbs rounding in the sum
        // made by After().
        auto split = std::find_if(queue_.begin(), queue_.end(), [now](const Timed& t) { return t.due > now + 1e-9; });
        // The due entries are moved out and erased before any of them runs, because a callback may
        // call After(), and that push_back could reallocate the queue under a loop going over it.
        due.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(split));
        queue_.erase(queue_.begin(), split);
        for (auto& t : due) t.fn();
        TickShowing(now);
    }

    // Makes the shared canvas on first use and again whenever the old one is gone. It outlives
    // scene loads, so a banner stays up while the game changes scene.
    GameObject* Root() {
        Sync();
        if (!root_) {
            GameObject* go = GameObject::Create("AdScreen");
            go->AddComponent<RectTransform>();
            auto* canvas = go->AddComponent<Canvas>();
            canvas->sortingOrder = 32000;  // over every panel of the game
            DontDestroyOnLoad(go);
            root_ = Ref<GameObject>(go);
        }
        return root_.get();
    }

    // The panel is tested as well, so an ad whose panel was destroyed doesn't block the next one
    // during the time before TickShowing() clears the record.
    bool Busy() const { return showing_.has_value() && showing_->panel; }

    // A full-screen ad on screen. The app goes to the background while it shows, as it does on
    // a phone, and comes back when it closes.
    void Open(const std::string& network, const std::string& kind, const std::string& unit, bool rewarded, std::function<void()> onReward,
              std::function<void(bool)> onClosed) {
        // Callers check Busy() first: `showing_` is replaced here, and an earlier ad would lose
        // its onClosed. `onReward` may be empty, as it is for the second network, which reads the
        // outcome from `completed` alone.
        const DesktopAdsSettings s = Settings();
        Transform* root = Root()->transform();
        Image* back = MakeBox("FullScreenAd", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, Hex(0x0b0d12, 0.96f));
        Transform* p = back->transform();
        MakeBox("Card", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {1200, 620}, Hex(rewarded ? 0x1d3b2a : 0x1c2a44));
        // Leaving out the first letter matches the kind's name whether it is written with a small
        // or a capital A.
        MakeLabel("Network", p, network + "  -  " + (kind.find("ppOpen") != std::string::npos ? "App open ad" : rewarded ? "Rewarded ad" : "Interstitial ad"), 56,
                  Color::white(), {0, 260}, {1100, 80});
        MakeLabel("Unit", p, "ad unit " + (unit.empty() ? std::string("(none)") : unit), 32, Hex(0x9fb3c8), {0, 190}, {1100, 50});
        MakeLabel("Body", p, rewarded ? "Watch to the end to earn your reward." : "A desktop stand-in for the network's full-screen ad.", 40,
                  Hex(0xe0e6ee), {0, 60}, {1100, 120});
        Text* count = MakeLabel("Countdown", p, "", 72, Hex(0xffd25a), {0, -80}, {1100, 100});
        Showing sh;
        sh.kind = kind;
        sh.rewarded = rewarded;
        sh.openedAt = Time::realtimeSinceStartup();
        sh.panel = Ref<GameObject>(back->gameObject());
        sh.countdown = Ref<Text>(count);
        sh.onReward = std::move(onReward);
        sh.onClosed = std::move(onClosed);
        Button* close = MakeButton("Close", p, rewarded ? "Skip" : "Close", {1, 1}, {1, 1}, {-40, -40}, {220, 110}, Hex(0xb3261e),
                                   [] { AdsHub::Get().Close(); });
        sh.closeButton = Ref<GameObject>(close->gameObject());
        sh.closeLabel = Ref<Text>(close->gameObject()->GetComponentInChildren<Text>());
        sh.closable = rewarded;  // a rewarded ad can be skipped at once, without its reward
        // An interstitial opened at 100 with a closeDelay of 5 gets its button at 105; until then
        // the button exists but is inactive, and Close() refuses. A rewarded ad has its time set
        // later, when the reward is given.
        sh.closableAt = rewarded ? -1 : sh.openedAt + s.closeDelay;
        close->gameObject()->SetActive(rewarded);
        showing_ = std::move(sh);
        Probe::Record("ad", kind);
        if (Engine* e = Engine::CurrentOrNull()) e->SetApplicationPaused(true);
    }

    // Ends the ad on screen, whether by its button, the timer or DesktopAdPressClose(). Returns
    // false when there is none or when it can't be closed yet.
    bool Close() {
        if (!showing_) return false;
        // The record is taken out before anything is called, so Busy() is already false inside
        // onClosed and the handler can open another ad at once.
        Showing sh = std::move(*showing_);
        showing_.reset();
        if (!sh.closable && sh.closeButton && !sh.closeButton->activeSelf()) {
            showing_ = std::move(sh);  // its close button has not appeared yet
            return false;
        }
        // The panel goes and the application resumes before the callback, so the game is running
        // again when it hears of the closing.
        if (sh.panel) Destroy(sh.panel.get());
        if (Engine* e = Engine::CurrentOrNull()) e->SetApplicationPaused(false);
        // An interstitial counts as completed however it ends; a rewarded ad only after its
        // reward, so skipping it reports false.
        const bool completed = !sh.rewarded || sh.rewardGiven;
        if (sh.onClosed) sh.onClosed(completed);
        return true;
    }

    std::string ShowingKind() const { return showing_ ? showing_->kind : std::string(); }

    // ---- consent panel
    void OpenConsent(std::function<void(bool consented)> answered) {
        Transform* root = Root()->transform();
        Image* back = MakeBox("ConsentForm", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, Hex(0x000000, 0.8f));
        Transform* p = back->transform();
        MakeBox("Card", p, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1100, 560}, Hex(0xf4f4f4));
        MakeLabel("Title", p, "Nightward asks for your consent to use your personal data to:", 40, Hex(0x202020), {0, 190}, {1000, 110});
        MakeLabel("Body", p, "show personalised ads, measure ad performance and improve the service.\nYou can change your choice in the settings.", 32,
                  Hex(0x404040), {0, 60}, {1000, 140});
        consentPanel_ = Ref<GameObject>(back->gameObject());
        consentAnswer_ = std::move(answered);
        MakeButton("Consent", p, "Consent", {0.5f, 0.5f}, {0.5f, 0.5f}, {-230, -170}, {400, 110}, Hex(0x1a73e8), [] { AdsHub::Get().AnswerConsent(true); });
        MakeButton("DoNotConsent", p, "Do not consent", {0.5f, 0.5f}, {0.5f, 0.5f}, {230, -170}, {400, 110}, Hex(0x5f6368),
                   [] { AdsHub::Get().AnswerConsent(false); });
        consentOpenedAt_ = Time::realtimeSinceStartup();
        Probe::Record("ad", "consentForm");
    }
    // The panel and the callback are cleared before the callback runs, so a second answer finds
    // nothing and returns false, and the callback itself may open a new form.
    bool AnswerConsent(bool yes) {
        if (!consentPanel_) return false;
        Destroy(consentPanel_.get());
        consentPanel_ = nullptr;
        auto answer = std::move(consentAnswer_);
        consentAnswer_ = nullptr;
        if (answer) answer(yes);
        return true;
    }
    bool ConsentUp() const { return static_cast<bool>(consentPanel_); }

    bool primaryInit = false, primaryInitStarted = false;
    bool secondInit = false, secondInitStarted = false;
    // Placements that are loaded and not yet shown. Load() adds one and Show() takes it out, so
    // each fill is good for one showing; loading the same placement twice still leaves one entry.
    std::set<std::string> secondLoaded;
    // Set by the first consent update that succeeds. Later updates in the same run then leave
    // consentStatus alone, so an answer given meanwhile isn't overwritten.
    bool consentResolved = false;
    ConsentStatus consentStatus = ConsentStatus::Unknown;

private:
    void TickShowing(double now) {
        // With automatic closing on, an unanswered form is declined after two seconds, so a run
        // with nobody at the screen doesn't wait on it.
        if (consentPanel_ && AutoClose() && now - consentOpenedAt_ >= 2.0) AnswerConsent(false);
        if (!showing_) return;
        Showing& sh = *showing_;
        if (!sh.panel) {  // its object went with the engine's scenes
            showing_.reset();
            return;
        }
        const DesktopAdsSettings s = Settings();
        if (sh.rewarded) {
            // Counts down on real time. The added 0.999 rounds up: with a length of 5, opened at
            // 100, at 102.3 there are 2.7 seconds left and the label says 3.
            const double left = s.rewardedLength - (now - sh.openedAt);
            if (!sh.rewardGiven && left <= 1e-9) {
                // Marked before onReward is called, so the reward is handed out once.
                sh.rewardGiven = true;
                if (sh.countdown) sh.countdown->text = "Reward earned";
                if (sh.closeLabel) sh.closeLabel->text = "Close";
                sh.closableAt = now;
                if (sh.onReward) sh.onReward();
            } else if (!sh.rewardGiven && sh.countdown) {
                sh.countdown->text = "Reward in " + std::to_string(static_cast<int>(left + 0.999)) + " s";
            }
        } else if (sh.closeButton && !sh.closeButton->activeSelf() && now >= sh.closableAt) {
            // From this tick on Close() accepts the ad. The countdown text is emptied on the
            // following tick, when the last branch is reached.
            sh.closeButton->SetActive(true);
            sh.closable = true;
        } else if (sh.countdown && !sh.closable) {
            sh.countdown->text = "Close in " + std::to_string(static_cast<int>(sh.closableAt - now + 0.999)) + " s";
        } else if (sh.countdown) {
            sh.countdown->text = "";
        }
        // Nobody can press close in a headless run: the ad closes itself half a second after
        // it could be closed (a rewarded one after its reward).
        const bool done = sh.rewarded ? sh.rewardGiven : sh.closable;
        // For a rewarded ad of length 5 opened at 100, the reward comes at 105 and the ad closes
        // on the first tick from 105.5 on.
        if (done && AutoClose() && sh.closableAt >= 0 && now >= sh.closableAt + 0.5) Close();
    }

    uint64_t token_ = ~0ull;
    uint64_t nextSeq_ = 0;
    std::vector<Timed> queue_;
    std::optional<Showing> showing_;
    Ref<GameObject> root_;
    Ref<GameObject> consentPanel_;
    std::function<void(bool)> consentAnswer_;
    double consentOpenedAt_ = 0;
    RandomGenerator rng_{0xad5u};
};

// Delivers the hub's due work at step 1 of each frame.
class DesktopAdsSystem final : public EngineSystem {
public:
    void BeginFrame() override { AdsHub::Get().Tick(); }
};
NW_REGISTER_SYSTEM(DesktopAdsSystem, -900);

// ---------------------------------------------------------------- the primary network

class DesktopFullScreenAd final : public FullScreenAd, public std::enable_shared_from_this<DesktopFullScreenAd> {
public:
    DesktopFullScreenAd(FullScreenAdKind kind, std::string unit) : kind_(kind), unit_(std::move(unit)) {}
    FullScreenAdKind kind() const override { return kind_; }
    bool CanShowAd() const override { return state_ == State::Loaded; }
    std::string ResponseInfo() const override { return "desktop stand-in fill for " + unit_; }
    void Destroy() override { state_ = State::Destroyed; }

    // Works once per ad: only a Loaded one can be shown. The callbacks hold `self`, which keeps
    // the ad alive until it closes even if the game lets go of it; this needs the ad to be owned
    // by a shared_ptr, as Load() makes it.
    void Show(std::function<void(const AdReward&)> onReward) override {
        AdsHub& hub = AdsHub::Get();
        auto self = shared_from_this();
        const DesktopAdsSettings s = hub.Settings();
        if (state_ != State::Loaded || hub.Busy() || s.primary.showFails) {
            // Picks the most specific reason first; the last one is left for the showFails
            // setting. A refusal doesn't change the state, so an ad turned away because another
            // was up can be shown later.
            const std::string why = state_ == State::Shown       ? "The ad has already been shown."
                                    : state_ == State::Destroyed ? "The ad has been destroyed."
                                    : hub.Busy()                 ? "Another full-screen ad is showing."
                                                                 : "The ad could not be presented.";
            hub.After(0, [self, why] {
                if (self->OnAdFullScreenContentFailed) self->OnAdFullScreenContentFailed(AdError{why});
            });
            return;
        }
        state_ = State::Shown;
        const bool rewarded = kind_ == FullScreenAdKind::Rewarded || kind_ == FullScreenAdKind::RewardedInterstitial;
        hub.Open("Adhaven", FullScreenAdKindName(kind_), unit_, rewarded,
                 [self, onReward] {
                     if (onReward) onReward(AdReward{10.0, "Reward"});
                 },
                 [self](bool) {
                     if (self->OnAdFullScreenContentClosed) self->OnAdFullScreenContentClosed();
                 });
        // Queued for the next tick, so the handlers are not called before Show() has returned.
        hub.After(0, [self] {
            if (self->OnAdFullScreenContentOpened) self->OnAdFullScreenContentOpened();
            if (self->OnAdImpressionRecorded) self->OnAdImpressionRecorded();
            if (self->OnAdPaid) self->OnAdPaid(AdValue{12000, "USD"});
        });
    }

private:
    enum class State { Loaded, Shown, Destroyed };
    FullScreenAdKind kind_;
    std::string unit_;
    State state_ = State::Loaded;
};

// A banner is a box on the hub's canvas with two independent conditions: loaded, which gives it
// colour and text, and shown, which makes it active. Either may come first, and a pending load
// keeps the object alive through `self`.
class DesktopBanner final : public BannerView, public std::enable_shared_from_this<DesktopBanner> {
public:
    DesktopBanner(std::string unit, int w, int h, AdPosition pos) : unit_(std::move(unit)), w_(w), h_(h), pos_(pos) {}

    // Has to follow construction before the banner can be seen; CreateBanner() does both. The box
    // starts transparent and inactive, so nothing appears until Show() is called, and nothing is
    // painted until a load succeeds.
    void Build() {
        // Sizes are scaled by 2.25 on the canvas: a 320 by 50 banner becomes 720 by 112.5 units.
        Image* box = MakeBox(big() ? "BigBanner" : "Banner", AdsHub::Get().Root()->transform(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0},
                             {w_ * 2.25f, h_ * 2.25f}, Hex(0x000000, 0.0f));
        view_ = Ref<GameObject>(box->gameObject());
        image_ = Ref<Image>(box);
        label_ = Ref<Text>(MakeLabel("Label", box->transform(), "", big() ? 40 : 30, Color::white(), {0, 0}, {w_ * 2.25f, h_ * 2.25f}));
        Place();
        box->gameObject()->SetActive(false);
    }

    void LoadAd() override {
        AdsHub& hub = AdsHub::Get();
        const DesktopAdsSettings s = hub.Settings();
        auto self = shared_from_this();
        // The settings are those at the time of the request, while connection and start-up are
        // checked when the delay is over. A banner destroyed meanwhile reports neither success nor
        // failure.
        hub.After(s.primary.loadDelay, [self, s] {
            AdsHub& h = AdsHub::Get();
            if (self->destroyed_) return;
            std::string why;
            if (h.Offline()) why = "Network error: no connection.";
            else if (!h.primaryInit) why = "The SDK has not finished initialising.";
            else if (self->unit_.empty()) why = "Invalid ad unit id.";
            else if (!h.Fills(s.primary, self->unit_)) why = "No fill.";
            if (!why.empty()) {
                if (self->OnBannerAdLoadFailed) self->OnBannerAdLoadFailed(AdError{why});
                return;
            }
            self->loaded_ = true;
            if (self->image_) self->image_->color = Hex(self->big() ? 0x3b1d5c : 0x1f4e79, 0.95f);
            if (self->label_) self->label_->text = std::string("Adhaven ") + (self->big() ? "big banner" : "banner") + " - " + self->unit_;
            if (self->OnBannerAdLoaded) self->OnBannerAdLoaded("desktop stand-in fill for " + self->unit_);
            // Covers a banner that was shown before its load finished; Show() records the other
            // order. A further load on a visible banner is recorded again.
            if (self->visible()) Probe::Record("ad", self->big() ? "bigBanner" : "banner");
        });
    }
    void Show() override {
        if (!view_ || destroyed_) return;
        const bool was = view_->activeSelf();
        view_->SetActive(true);
        if (!was && loaded_) Probe::Record("ad", big() ? "bigBanner" : "banner");
    }
    void Hide() override {
        if (view_) view_->SetActive(false);
    }
    void Destroy() override {
        destroyed_ = true;
        // The nw:: is needed because the member function of the same name hides the free one.
        // Clearing the ref afterwards makes Show(), Hide() and Place() do nothing on a destroyed
        // banner.
        if (view_) nw::Destroy(view_.get());
        view_ = nullptr;
    }
    void SetPosition(AdPosition p) override {
        pos_ = p;
        Place();
    }
    bool visible() const override { return view_ && view_->activeSelf(); }

private:
    // Both sides have to be large enough: 300 by 250 is big, while 728 by 90 is not.
    bool big() const { return w_ >= 300 && h_ >= 250; }
    void Place() {
        if (!view_) return;
        auto* rt = view_->GetComponent<RectTransform>();
        Vector2 a{0.5f, 0};
        switch (pos_) {
            case AdPosition::Top: a = {0.5f, 1}; break;
            case AdPosition::Bottom: a = {0.5f, 0}; break;
            case AdPosition::TopLeft: a = {0, 1}; break;
            case AdPosition::TopRight: a = {1, 1}; break;
            case AdPosition::BottomLeft: a = {0, 0}; break;
            case AdPosition::BottomRight: a = {1, 0}; break;
            case AdPosition::Center: a = {0.5f, 0.5f}; break;
        }
        // Using one point for both anchors and pivot keeps the banner flush with its edge at
        // offset zero, whatever its size: {1, 1} puts its top right corner in the parent's top
        // right corner.
        rt->SetAnchors(a, a);
        rt->SetPivot(a);
        rt->SetAnchoredPosition({0, 0});
    }

    std::string unit_;
    int w_, h_;
    AdPosition pos_;
    Ref<GameObject> view_;
    Ref<Image> image_;
    Ref<Text> label_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

class DesktopPrimaryAds final : public PrimaryAdsService {
public:
    // There is nothing to switch, as the callbacks here come from the hub's tick at the start of a
    // frame.
    void SetRaiseAdEventsOnMainThread(bool) override {}
    bool initialized() const override { return AdsHub::Get().primaryInit; }

    void Initialize(std::function<void()> onComplete) override {
        AdsHub& hub = AdsHub::Get();
        hub.Sync();
        const DesktopAdsSettings s = hub.Settings();
        // onComplete is called only by the request that actually completes the start-up. If two
        // are pending, the first to fall due reports and the second ends silently.
        hub.After(s.primary.initDelay, [onComplete, s] {
            AdsHub& h = AdsHub::Get();
            // Without a network, or when told to fail, the start-up never completes; the game
            // asks again later.
            if (h.primaryInit || s.primary.initFails || h.Offline()) return;
            h.primaryInit = true;
            if (onComplete) onComplete();
        });
    }

    void Load(FullScreenAdKind kind, const std::string& unit, FullScreenAdLoaded done) override {
        AdsHub& hub = AdsHub::Get();
        const DesktopAdsSettings s = hub.Settings();
        // The checks run in a fixed order and the first failure gives the reason. The fill check
        // comes last, so a random number is drawn only for a request that could otherwise succeed.
        hub.After(s.primary.loadDelay, [kind, unit, done, s] {
            AdsHub& h = AdsHub::Get();
            std::string why;
            if (h.Offline()) why = "Network error: no connection.";
            else if (!h.primaryInit) why = "The SDK has not finished initialising.";
            else if (unit.empty()) why = "Invalid ad unit id.";
            else if (!h.Fills(s.primary, unit)) why = "No fill.";
            if (!done) return;
            if (!why.empty()) done(nullptr, AdError{why});
            else done(std::make_shared<DesktopFullScreenAd>(kind, unit), std::nullopt);
        });
    }

    std::shared_ptr<BannerView> CreateBanner(const std::string& unit, int w, int h, AdPosition pos) override {
        auto b = std::make_shared<DesktopBanner>(unit, w, h, pos);
        b->Build();
        return b;
    }
};

// ---------------------------------------------------------------- the second network

bool IsRewardedPlacement(const std::string& id) {
    // Tells the ad type from the placement's name, ignoring case: "Main_Rewarded" counts and
    // "Main_Video" doesn't. The cast to unsigned char is needed because tolower is undefined for
    // negative values.
    std::string l;
    for (char c : id) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l.find("reward") != std::string::npos;
}

// Listeners are held weakly and locked only on delivery, so a request doesn't keep one alive. If
// the listener has gone, the callback is skipped but the hub's state still changes: the network is
// initialised or the placement loaded all the same.
class DesktopSecondAds final : public SecondAdNetworkService {
public:
    bool initialized() const override { return AdsHub::Get().secondInit; }

    void Initialize(const std::string& gameId, bool, std::weak_ptr<OvaroInitializationListener> listener) override {
        AdsHub& hub = AdsHub::Get();
        hub.Sync();
        const DesktopAdsSettings s = hub.Settings();
        hub.After(s.second.initDelay, [gameId, listener, s] {
            AdsHub& h = AdsHub::Get();
            auto l = listener.lock();
            // A repeated request is confirmed again, even if the connection has been lost or the
            // settings now ask for a failure.
            if (h.secondInit) {
                if (l) l->OnInitializationComplete();
                return;
            }
            if (gameId.empty()) {
                if (l) l->OnInitializationFailed(OvaroInitializationError::INVALID_ARGUMENT, "Game id is empty");
            } else if (s.second.initFails) {
                if (l) l->OnInitializationFailed(OvaroInitializationError::INTERNAL_ERROR, "Initialisation refused by the desktop settings");
            } else if (h.Offline()) {
                if (l) l->OnInitializationFailed(OvaroInitializationError::INTERNAL_ERROR, "No connection");
            } else {
                h.secondInit = true;
                if (l) l->OnInitializationComplete();
            }
        });
    }

    void Load(const std::string& placement, std::weak_ptr<OvaroLoadListener> listener) override {
        AdsHub& hub = AdsHub::Get();
        const DesktopAdsSettings s = hub.Settings();
        hub.After(s.second.loadDelay, [placement, listener, s] {
            AdsHub& h = AdsHub::Get();
            auto l = listener.lock();
            if (!h.secondInit) {
                if (l) l->OnOvaroAdsFailedToLoad(placement, OvaroLoadError::INITIALIZE_FAILED, "The network has not been initialised");
            } else if (h.Offline()) {
                if (l) l->OnOvaroAdsFailedToLoad(placement, OvaroLoadError::TIMEOUT, "No connection");
            } else if (placement.empty()) {
                if (l) l->OnOvaroAdsFailedToLoad(placement, OvaroLoadError::INVALID_ARGUMENT, "Placement id is empty");
            } else if (!h.Fills(s.second, placement)) {
                if (l) l->OnOvaroAdsFailedToLoad(placement, OvaroLoadError::NO_FILL, "No fill for placement " + placement);
            } else {
                h.secondLoaded.insert(placement);
                if (l) l->OnOvaroAdsAdLoaded(placement);
            }
        });
    }

    void Show(const std::string& placement, std::weak_ptr<OvaroShowListener> listener) override {
        AdsHub& hub = AdsHub::Get();
        const DesktopAdsSettings s = hub.Settings();
        auto fail = [&](OvaroShowError e, std::string msg) {
            // Captures by value, since the call runs on a later tick when Show() has long
            // returned.
            hub.After(0, [placement, listener, e, msg] {
                if (auto l = listener.lock()) l->OnOvaroAdsShowFailure(placement, e, msg);
            });
        };
        // The checks come before the placement is taken out of secondLoaded, so a refused show
        // leaves it ready for another try.
        if (!hub.secondInit) return fail(OvaroShowError::NOT_INITIALIZED, "The network has not been initialised");
        if (hub.Busy()) return fail(OvaroShowError::ALREADY_SHOWING, "Another ad is showing");
        if (!hub.secondLoaded.count(placement)) return fail(OvaroShowError::NOT_READY, "Placement " + placement + " is not ready");
        if (s.second.showFails) return fail(OvaroShowError::VIDEO_PLAYER_ERROR, "The player could not start");
        hub.secondLoaded.erase(placement);
        const bool rewarded = IsRewardedPlacement(placement);
        // No reward callback is passed; the listener learns of it from the completion state. A
        // rewarded ad closed before its full length gives SKIPPED, and an interstitial gives
        // COMPLETED however it ends.
        hub.Open("Ovaro", rewarded ? "ovaroRewarded" : "ovaroInterstitial", placement, rewarded, {}, [placement, listener, rewarded](bool completed) {
            if (auto l = listener.lock())
                l->OnOvaroAdsShowComplete(placement, completed || !rewarded ? OvaroShowCompletionState::COMPLETED : OvaroShowCompletionState::SKIPPED);
        });
        hub.After(0, [placement, listener] {
            if (auto l = listener.lock()) l->OnOvaroAdsShowStart(placement);
        });
    }
};

// ---------------------------------------------------------------- consent

ConsentStatus StatusNamed(const std::string& name, ConsentStatus fallback) {
    // The name has to match exactly; anything else gives the fallback.
    for (ConsentStatus s : {ConsentStatus::Unknown, ConsentStatus::NotRequired, ConsentStatus::Required, ConsentStatus::Obtained})
        if (name == ConsentStatusName(s)) return s;
    return fallback;
}

// Reads an error that the settings ask for under `key`. No object there means no error; an empty
// object still counts as one, with code 0 and the message "error".
std::optional<FormError> ErrorFrom(const nlohmann::json& consent, const char* key) {
    if (!consent.is_object() || !consent.contains(key) || !consent[key].is_object()) return std::nullopt;
    const nlohmann::json& e = consent[key];
    FormError f;
    f.ErrorCode = e.value("code", 0);
    f.Message = e.value("message", std::string("error"));
    return f;
}

// Update() looks only at whether this file exists, so a stored refusal counts as an answer just as
// consent does.
std::filesystem::path ConsentFile() { return DataFolder() / "consent.json"; }

class DesktopConsentForm final : public ConsentForm {
public:
    void Show(std::function<void(std::optional<FormError>)> done) override {
        AdsHub& hub = AdsHub::Get();
        const nlohmann::json consent = hub.Settings().consent;
        if (auto e = ErrorFrom(consent, "showError")) {
            hub.After(0, [done, e] {
                if (done) done(e);
            });
            return;
        }
        if (hub.ConsentUp()) {
            hub.After(0, [done] {
                if (done) done(FormError{3, "The form is already showing."});
            });
            return;
        }
        // Either button leads to Obtained, which here means that the question was answered. If the
        // file can't be written, the status still holds for this run, but a later one finds no
        // answer and sees Required again.
        hub.OpenConsent([done](bool yes) {
            AdsHub& h = AdsHub::Get();
            h.consentStatus = ConsentStatus::Obtained;
            std::string error;
            WriteAllTextAtomic(ConsentFile(), nlohmann::json{{"answer", yes ? "consent" : "decline"}}.dump(), &error);
            if (!error.empty()) Log::Warning("Consent: the answer could not be kept: " + error);
            h.After(0, [done] {
                if (done) done(std::nullopt);
            });
        });
    }
};

class DesktopConsent final : public ConsentService {
public:
    void Update(const ConsentRequestParameters&, std::function<void(std::optional<FormError>)> done) override {
        AdsHub& hub = AdsHub::Get();
        hub.Sync();
        const nlohmann::json consent = hub.Settings().consent;
        // The outcome comes 0.3 seconds later. An error asked for by the settings returns before
        // anything is resolved, so a later update can still succeed.
        hub.After(0.3, [done, consent] {
            AdsHub& h = AdsHub::Get();
            if (auto e = ErrorFrom(consent, "updateError")) {
                if (done) done(e);
                return;
            }
            if (!h.consentResolved) {
                const bool answered = FileExists(ConsentFile());
                const ConsentStatus stored = answered ? ConsentStatus::Obtained : ConsentStatus::Required;
                // A status named in the settings wins over the file; an unknown name falls back to
                // what the file says.
                h.consentStatus = consent.is_object() && consent.contains("status") && consent["status"].is_string()
                                      ? StatusNamed(consent["status"].get<std::string>(), stored)
                                      : stored;
                h.consentResolved = true;
            }
            if (done) done(std::nullopt);
        });
    }
    bool IsConsentFormAvailable() const override {
        AdsHub& hub = AdsHub::Get();
        const nlohmann::json consent = hub.Settings().consent;
        // No form is on offer until an update has succeeded; after that there is one unless the
        // settings say otherwise.
        if (!hub.consentResolved) return false;
        return !consent.is_object() || consent.value("formAvailable", true);
    }
    ConsentStatus consentStatus() const override {
        // Syncing first keeps a status from an earlier engine run from being returned.
        AdsHub::Get().Sync();
        return AdsHub::Get().consentStatus;
    }
    void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) override {
        AdsHub& hub = AdsHub::Get();
        const nlohmann::json consent = hub.Settings().consent;
        // A form object is only a handle: the panel is built when its Show() is called, and the
        // check for a form already up is made there.
        hub.After(0.3, [done, consent] {
            if (!done) return;
            if (auto e = ErrorFrom(consent, "loadError")) done(nullptr, e);
            else done(std::make_shared<DesktopConsentForm>(), std::nullopt);
        });
    }
};

// The lambda runs while statics are initialised, and only its side effect matters: it registers a
// factory for each of the three services.
[[maybe_unused]] const bool kRegistered = [] {
    Platform::RegisterDefault<PrimaryAdsService>([] { return std::make_unique<DesktopPrimaryAds>(); });
    Platform::RegisterDefault<SecondAdNetworkService>([] { return std::make_unique<DesktopSecondAds>(); });
    Platform::RegisterDefault<ConsentService>([] { return std::make_unique<DesktopConsent>(); });
    return true;
}();

}  // namespace

// Gives the form precedence, since it can be up together with an ad; empty when neither is.
std::string DesktopAdShowing() {
    AdsHub& hub = AdsHub::Get();
    hub.Sync();
    if (hub.ConsentUp()) return "consentForm";
    return hub.ShowingKind();
}

// Presses what DesktopAdShowing() names. On the consent form that means agreeing, unlike the
// automatic answer, which declines. On an ad the result is false while its close button has yet to
// appear.
bool DesktopAdPressClose() {
    AdsHub& hub = AdsHub::Get();
    hub.Sync();
    if (hub.ConsentUp()) return hub.AnswerConsent(true);
    return hub.Close();
}

}  // namespace nw
