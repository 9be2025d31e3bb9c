#pragma once

#include "platform/core/Clock.h"
#include "platform/ui/TextField.h"
#include "shop/ShopScreen.h"

#include <QDate>
#include <QPointer>
#include <optional>

#include <QLabel>
#include <QPushButton>

// The typed card: number, expiry, security code, name and the holder's document. Continue shows
// only while every field passes, and writes the card as the record's payment.
class BuyReaderWithCardController : public ShopScreen, public TextFieldDelegate {
    Q_OBJECT
public:
    // The continue button grows to its height as it shows and its room closes as it hides,
    // over this time.
    static constexpr int kButtonSlideMs = 250;
    static constexpr int kButtonHeight = 56;

    explicit BuyReaderWithCardController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;

    void goToNext();
    int cvvLength() const { return cvvLength_; }

    // The number cut into groups (4-4-4-4, or 4-6-5 for American Express) and the code length
    // its brand asks; `complete` when the groups are full.
    static QString groupedCardNumber(const QString& number, int* cvvLength, bool* complete);
    // What an edit of the expiry field does: accept it as typed, or refuse it and maybe put a
    // text of its own ("0" + digit + " / ", the month and " / ", the first digit).
    struct ExpiryEdit {
        bool accept = false;
        std::optional<QString> text;
    };
    static ExpiryEdit expiryEdit(const QString& current, int start, int length,
                                 const QString& replacement, const QDate& today);

    bool textFieldShouldChangeCharactersInRange(TextField* field, int start, int length,
                                                const QString& replacement) override;
    bool textFieldShouldReturn(TextField* field) override;

protected:
    QWidget* loadView() override;

private:
    TextField* field(const QString& name);
    bool verifyTextField(TextField* field);
    void checkLength(TextField* changed);
    void expirationChanged(const QString& text);
    // Shows or hides the continue button; shown, the changed field's row is scrolled into view.
    void slideContinueButton(bool show, QWidget* changedRow);

    int cvvLength_ = 3;
    QList<QPointer<TextField>> requiredFields_;
    // Under the expiry field: its placeholder draws the part of the mask not yet typed.
    QPointer<TextField> expirationPlaceholder_;
    QPointer<QPushButton> continueButton_;
    // The button's height: 0 while it is hidden, kButtonHeight while it shows.
    QPointer<QWidget> continueButtonRoom_;
    Clock::Handle buttonSlide_ = 0; // the running slide; a finished one cancels as nothing
    QPointer<QLabel> termsTextView_;
};
