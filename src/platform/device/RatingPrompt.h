#pragma once
// The "rate this application" prompt: made with an application id, its texts
// and three numbers that the prompt interprets itself, then told of each
// launch. The desktop service reports that there is no prompt here; the
// recording one keeps the calls for tests.
#include <QList>
#include <QString>
#include <memory>

struct RatingPromptSetup {
    QString appId;
    QString title;
    QString message;
    QString rateButton;
    QString remindButton;
    QString noThanksButton;
    int n1 = 0;
    int n2 = 0;
    int n3 = 0;
};

class RatingPrompt {
public:
    virtual ~RatingPrompt() = default;
    virtual bool isSupported() const = 0;
    // Makes (or remakes) the prompt; returns false when it could not be made.
    virtual bool create(const RatingPromptSetup& setup) = 0;
    virtual void incrementLaunch() = 0;

    static RatingPrompt* instance();
    static void setInstance(std::unique_ptr<RatingPrompt> service);
};

class DesktopRatingPrompt : public RatingPrompt {
public:
    bool isSupported() const override { return false; }
    bool create(const RatingPromptSetup&) override { return false; }
    void incrementLaunch() override {}
};

class RecordingRatingPrompt : public RatingPrompt {
public:
    bool isSupported() const override { return supported; }
    bool create(const RatingPromptSetup& setup) override {
        setups.append(setup);
        return true;
    }
    void incrementLaunch() override { ++launches; }

    bool supported = true;
    QList<RatingPromptSetup> setups;
    int launches = 0;
};
