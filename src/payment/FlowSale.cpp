/*
 * Looks up, for any screen, the sale and payment methods of the flow it runs in, by walking up
 * from the screen to the nearest FlowSaleOwner. Without such an owner it falls back to the
 * application's shared sale and shared card list, each wrapped in a pointer that never deletes it.
 */
#include "payment/FlowSale.h"

#include "model/Sale.h"
#include "platform/ui/ViewController.h"

namespace {

// Each level's parent chain is searched before moving to the screen that presents that level, so
// an owner among the parents wins over one further up the modal chain.
const FlowSaleOwner* ownerOf(const ViewController* screen) {
    for (const ViewController* level = screen; level; level = level->presentingViewController())
        for (const ViewController* c = level; c; c = c->parentViewController())
            if (const auto* owner = dynamic_cast<const FlowSaleOwner*>(c))
                return owner;
    return nullptr;
}

} // namespace

std::shared_ptr<Sale> FlowSale::saleFor(const ViewController* screen) {
    if (const FlowSaleOwner* owner = ownerOf(screen))
        return owner->flowSale();
    // The aliasing constructor with an empty owner points at the shared sale without owning it, so
    // releasing this pointer never deletes the application's sale.
    return std::shared_ptr<Sale>(std::shared_ptr<Sale>(), &Sale::sharedSale());
}

std::shared_ptr<AvailableCreditCards> FlowSale::cardsFor(const ViewController* screen) {
    if (const FlowSaleOwner* owner = ownerOf(screen))
        return owner->flowCards();
    return std::shared_ptr<AvailableCreditCards>(std::shared_ptr<AvailableCreditCards>(),
                                                 &AvailableCreditCards::instance());
}

std::shared_ptr<Sale> FlowSale::workingSaleFor(const ViewController* screen) {
    std::shared_ptr<Sale> sale = saleFor(screen);
    // An owner whose flowSale() is empty yields an empty pointer here, which gets a fresh sale
    // instead.
    return sale ? sale : Sale::init();
}

void FlowSale::cleanSaleFor(const ViewController* screen) {
    if (const std::shared_ptr<Sale> sale = saleFor(screen))
        sale->cleanSale();
}
