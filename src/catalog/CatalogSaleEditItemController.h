#pragma once

#include "catalog/LineEditorScene.h"
#include "catalog/SaleLineReceivers.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QPointer>

class SystemAlert;

// Told of the line the quantity editor accepted.
class CatalogSaleEditItemControllerDelegate {
public:
    virtual ~CatalogSaleEditItemControllerDelegate() = default;
    virtual void catalogSaleEditUpdateItem(const ItemPtr& item) = 0;
};

// Changes the quantity of one sale line (0 to 999). Accepting writes the quantity into the
// sale's own line and pops; 0 asks first and marks the line for removal by the cart. On a pad
// the pad keypad is the quantity field's input view: it shows, with its Done bar, at the bottom
// while the field is edited, in place of the scene's digit buttons.
class CatalogSaleEditItemController : public ViewController,
                                      public SaleLineEditor,
                                      public TextFieldDelegate {
    Q_OBJECT
public:
    static constexpr int kMaximumQuantity = 999;
    // Height of the Done bar above the pad keypad.
    static constexpr int kAccessoryHeight = 50;

    explicit CatalogSaleEditItemController(QObject* parent = nullptr);

    void setItem(const ItemPtr& item) override { item_ = item; }
    ItemPtr item() const { return item_; }
    int quantity() const { return quantity_; }
    void setDelegate(CatalogSaleEditItemControllerDelegate* delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Actions of the scene.
    void addDigitButton(QPushButton* sender);
    void eraseLastDigit();
    void resetNumber();
    void add();
    void substract();
    // Accepts; a quantity of 0 asks first unless the sender is the pending confirmation.
    void acceptChanges(QObject* sender);
    // Offers to remove the line (an action sheet).
    void deleteItem();
    void undoChanges();
    void doneWithNumberPad();

    void textFieldDidBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;

    TextField* amountLabel() const { return amountLabel_; }
    // The pad keypad typing into the quantity field, and the bar above it; null on a phone.
    iPadNumericKeyboard* numericKeyboard() const { return numericKeyboard_; }
    QWidget* keypadAccessory() const { return keypadAccessory_; }
    QWidget* digitButtons() const { return digitButtons_; }
    const LineEditorScene::Picture& picture() const { return picture_; }
    // The product picture's downloader; null when the picture was not downloaded.
    ImageDownloader* imageDownloader() const { return pictureLoader_.downloader(); }
    QLabel* itemPriceAndQuantity() const { return itemPriceAndQuantity_; }
    QLabel* totalPrice() const { return totalPrice_; }

protected:
    QWidget* loadView() override;

private:
    void textFieldDidChange();
    void applyTypedText(const QString& text);
    void showMaximumAlert();
    void writeAndPop();
    void prepareCustomInputView();
    void updateItemInformationFields();
    // Shows or hides the pad keypad and its bar at the bottom, the scene's digits giving way.
    void showKeypad(bool shown);
    void placeKeypad();

    ItemPtr item_;
    int quantity_ = 0;
    CatalogSaleEditItemControllerDelegate* delegate_ = nullptr;
    QPointer<SystemAlert> zeroQuantity_;
    QPointer<TextField> amountLabel_;
    QPointer<QLabel> itemPriceAndQuantity_;
    QPointer<QLabel> totalPrice_;
    QPointer<QPushButton> minusButton_;
    QPointer<QPushButton> plusButton_;
    QPointer<QPushButton> deleteButton_;
    QPointer<QWidget> digitButtons_;
    QVBoxLayout* column_ = nullptr;
    QMargins columnMargins_;
    LineEditorScene::Picture picture_;
    LineEditorScene::PictureLoader pictureLoader_;
    QPointer<iPadNumericKeyboard> numericKeyboard_;
    QPointer<QWidget> keypadAccessory_;
    // The bar's top and bottom lines.
    QPointer<QWidget> accessoryLines_[2];
};
