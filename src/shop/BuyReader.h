/*
 * Declares the reader offer screen, whose actions are to buy a reader now, report one already
 * bought, close, or continue. A caller sets and reads the fromSaleButton flag, and fromWhere is
 * exposed for reading only. The screen does not rotate.
 */
#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>

#include "platform/ui/ImageView.h"
#include <QLabel>
#include <QPushButton>
class StoryboardSegue;

// The reader offer: buy one now, say one was already bought, or skip.
class BuyReader : public ViewController {
    Q_OBJECT
public:
    explicit BuyReader(QObject* parent = nullptr);

    bool fromSaleButton() const { return fromSaleButton_; }
    void setFromSaleButton(bool value) { fromSaleButton_ = value; }
    QString fromWhere() const { return fromWhere_; }

    void viewDidLoad() override;
    // Its skip control.
    bool leaveByOwnWayOut() override;
    void viewWillAppear(bool animated) override;
    void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;
    bool shouldAutorotate() const override { return false; }

    void buyReader();
    void readerBought();
    void close();
    void continueAction();

protected:
    QWidget* loadView() override;

private:
    bool fromSaleButton_ = false;
    QString fromWhere_;
    // QPointer fields read as null once their widget is deleted, so the controller can check a
    // control before it touches it.
    QPointer<QLabel> buyReaderTitle_;
    QPointer<QLabel> buyReaderDescription_;
    QPointer<ImageView> readerImage_;
    QPointer<QPushButton> buyNow_;
    QPointer<QPushButton> alreadyBought_;
    QPointer<QPushButton> ommit_;
};
