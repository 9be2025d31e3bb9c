#pragma once

#include "model/AvailableCreditCards.h"

#include <memory>

class Sale;
class ViewController;

// A controller whose flow of screens runs on a sale of its own (an SDK sheet): the screens
// inside it never work on, change or clean the merchant application's sale in progress, nor its
// list of payment methods.
class FlowSaleOwner {
public:
    virtual ~FlowSaleOwner() = default;
    // The flow's sale; none when the flow keeps no sale of its own (its screens are handed
    // theirs).
    virtual std::shared_ptr<Sale> flowSale() const = 0;
    // The payment methods the flow's screens loaded, the flow's own.
    std::shared_ptr<AvailableCreditCards> flowCards() const { return cards_; }

private:
    std::shared_ptr<AvailableCreditCards> cards_ = std::make_shared<AvailableCreditCards>();
};

namespace FlowSale {

// The sale of the flow a screen is in: the one of the nearest controller up its chain (its
// parents, then the screens that present them) that owns its flow's sale, none when that flow
// keeps none; with no such controller, the application's sale in progress (Sale::sharedSale).
std::shared_ptr<Sale> saleFor(const ViewController* screen);

// The sale a screen works on when it was handed none: its flow's sale, else (a flow keeping
// none) a new empty sale of its own.
std::shared_ptr<Sale> workingSaleFor(const ViewController* screen);

// Empties the sale of the screen's flow, when there is one.
void cleanSaleFor(const ViewController* screen);

// The payment methods of the screen's flow: those of the nearest controller up its chain that
// owns its flow's sale; with none, the application's (AvailableCreditCards::instance).
std::shared_ptr<AvailableCreditCards> cardsFor(const ViewController* screen);

} // namespace FlowSale
