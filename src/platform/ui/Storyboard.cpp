/*
 * Keeps the process-wide tables of screen factories, initial screens and segues behind
 * Storyboard's static methods. Every method except addArea reaches the tables through registry(),
 * which first runs any area registration added since the last use. addArea goes to the raw tables,
 * so adding an area never runs one. Screens are keyed by (storyboard, identifier); segues by that
 * pair plus the segue's own identifier.
 */
#include "platform/ui/Storyboard.h"

#include "platform/ui/ViewController.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <algorithm>

namespace {

using Key = QPair<QString, QString>;

// areas keeps the registrations in the order they were added; areasRegistered counts how many of
// them have already run.
struct Registry {
    QHash<Key, Storyboard::Factory> screens;
    QHash<QString, QString> initial;
    QHash<QPair<Key, QString>, Storyboard::SegueTarget> segues;
    QList<Storyboard::AreaRegistration> areas;
    qsizetype areasRegistered = 0;
};

Registry& rawRegistry() {
    static Registry r;
    return r;
}

// The registry, with every area added so far registered. An area's registration uses the
// registry itself: it finds the next area still to run and does not start it again.
Registry& registry() {
    Registry& r = rawRegistry();
    // The counter moves on before the call. A registration that uses the registry re-enters here,
    // sees itself counted and runs the next area. With areas [A, B], A's first lookup runs B
    // inside A; the outer loop then finds 2 of 2 done and stops. The size is read again on each
    // pass, so areas added during a run are run too.
    while (r.areasRegistered < r.areas.size()) {
        // Taken by value, because a registration that calls addArea can append to the list while
        // this one runs.
        const Storyboard::AreaRegistration next = r.areas.at(r.areasRegistered++);
        next();
    }
    return r;
}

} // namespace

void Storyboard::addArea(AreaRegistration registration) {
    Registry& r = rawRegistry();
    // A null registration is ignored, and duplicates are found by comparing function pointers.
    if (registration && !r.areas.contains(registration))
        r.areas.append(registration);
}

void Storyboard::registerViewController(const QString& storyboard, const QString& identifier,
                                        Factory factory) {
    registry().screens.insert({storyboard, identifier}, std::move(factory));
    // Only the first screen registered for a storyboard becomes its initial screen; registering it
    // again, or another screen, leaves the initial screen as it was.
    if (!registry().initial.contains(storyboard))
        registry().initial.insert(storyboard, identifier);
}

void Storyboard::removeViewController(const QString& storyboard, const QString& identifier) {
    registry().screens.remove({storyboard, identifier});
    // Removing the initial screen leaves the storyboard with none, so the next screen registered
    // for it becomes the initial one.
    if (registry().initial.value(storyboard) == identifier)
        registry().initial.remove(storyboard);
}

void Storyboard::setInitialViewController(const QString& storyboard, const QString& identifier) {
    registry().initial.insert(storyboard, identifier);
}

bool Storyboard::hasViewController(const QString& storyboard, const QString& identifier) {
    return registry().screens.contains({storyboard, identifier});
}

QList<QPair<QString, QString>> Storyboard::registeredViewControllers() {
    QList<Key> screens = registry().screens.keys();
    // QPair compares storyboard first, then identifier, which gives the order the header promises.
    std::sort(screens.begin(), screens.end());
    return screens;
}

ViewController* Storyboard::instantiate(const QString& storyboard, const QString& identifier) {
    const auto it = registry().screens.constFind({storyboard, identifier});
    // Both a missing entry and an empty factory give null. A factory that returns null also gives
    // null, and no names are set.
    if (it == registry().screens.constEnd() || !*it)
        return nullptr;
    ViewController* controller = (*it)();
    if (controller)
        controller->setStoryboardInfo(storyboard, identifier);
    return controller;
}

ViewController* Storyboard::instantiateInitial(const QString& storyboard) {
    const auto it = registry().initial.constFind(storyboard);
    // The initial name may come from setInitialViewController without any screen behind it;
    // instantiate then answers null.
    return it == registry().initial.constEnd() ? nullptr : instantiate(storyboard, *it);
}

void Storyboard::registerSegue(const QString& storyboard, const QString& sourceIdentifier,
                               const QString& segueIdentifier, const SegueTarget& target) {
    registry().segues.insert({{storyboard, sourceIdentifier}, segueIdentifier}, target);
}

void Storyboard::removeSegue(const QString& storyboard, const QString& sourceIdentifier,
                             const QString& segueIdentifier) {
    registry().segues.remove({{storyboard, sourceIdentifier}, segueIdentifier});
}

bool Storyboard::findSegue(const ViewController* source, const QString& segueIdentifier,
                           SegueTarget* target) {
    if (!source)
        return false;
    const auto& segues = registry().segues;
    auto it = segues.constFind(
        {{source->storyboardName(), source->storyboardIdentifier()}, segueIdentifier});
    // Falls back on the key (empty storyboard, class name) used for screens made without the
    // registry.
    if (it == segues.constEnd())
        it = segues.constFind(
            {{QString(), QString::fromLatin1(source->metaObject()->className())}, segueIdentifier});
    if (it == segues.constEnd())
        return false;
    // A null target just asks whether the segue exists.
    if (target)
        *target = *it;
    return true;
}

QList<Storyboard::RegisteredSegue> Storyboard::registeredSegues() {
    QList<RegisteredSegue> all;
    const auto& segues = registry().segues;
    for (auto it = segues.constBegin(); it != segues.constEnd(); ++it)
        all.append({it.key().first.first, it.key().first.second, it.key().second, it.value()});
    return all;
}
