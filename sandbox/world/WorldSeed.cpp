/*
 * Builds the sandbox's starting world from the options' seed. `populate` makes `memberCount`
 * members one at a time, each drawing its name, age, profile, position, last-seen time and
 * portrait from a single seeded generator, then adds each to the world. Index 0 is the demo
 * member, with the fixed demo email, the default position and a fully filled profile. The next
 * `answeringMemberCount` members are answering members placed within 500 m. Chat material and
 * Facebook handles come from separate per-member generators, so they take no draws from the main
 * sequence. Once every member exists, the demo member may be given favorites.
 */
#include "sandbox/world/WorldSeed.h"

#include <QRandomGenerator>
#include <QtMath>
#include <algorithm>

#include "sandbox/media/MediaStore.h"
#include "sandbox/media/PhotoPainter.h"
#include "sandbox/world/Geohash.h"
#include "sandbox/world/ManagedFields.h"
#include "sandbox/world/World.h"

namespace tovrin::sandbox {

namespace {

const char* const names[] = {
    "Alex",  "Sam",   "Jordan", "Robin",   "Kai",    "Noah",   "Luca",  "Mateo", "Elias",  "Finn",
    "Jonas", "Leon",  "Milan",  "Oskar",   "Theo",   "Emil",   "Hugo",  "Jules", "Nico",   "Rafael",
    "Sami",  "Tariq", "Yusuf",  "Omar",    "Kenji",  "Hiro",   "Minh",  "Arjun", "Dev",    "Ravi",
    "Diego", "Pablo", "Andrés", "Tomás",   "Marco",  "Enzo",   "Lars",  "Sven",  "Mikael", "Piotr",
    "Pavel", "Ivan",  "Dmitri", "Kofi",    "Kwame",  "Tunde",  "Malik", "Jamal", "Darius", "Cyrus",
    "Ezra",  "Levi",  "Asher",  "Gabriel", "Adrian", "Julian", "Felix", "Quinn", "Casey",  "River",
};

const char* const aboutTexts[] = {
    "New in town, happy to meet people.",
    "Coffee first, then everything else.",
    "Runner, cook, terrible at karaoke.",
    "Weekend hikes and long dinners.",
    "Ask me about my plants.",
    "Looking for good conversation and better playlists.",
    "Cyclist. Bookworm. Night owl.",
    "I make a decent risotto.",
    "",
    "",
};

const char* const phraseTexts[] = {
    "On my way!",         "Running a bit late, sorry.",
    "Sounds good to me.", "Where are you right now?",
    "See you soon.",      "Coffee later?",
    "Haha, love it.",     "Let me check and get back to you.",
    "Good morning!",      "Have a great evening.",
};

// Metres per degree of latitude.
constexpr double metresPerDegree = 111320;

// Wraps one seeded QRandomGenerator, and every method advances the same sequence. Each value
// therefore depends on how many draws came before it: adding, removing or reordering a draw in
// `populate` or `fillProfile` changes every member after it.
class SeedRandom {
public:
    explicit SeedRandom(quint64 seed) : random_(seed) {}

    bool chance(double probability) { return random_.generateDouble() < probability; }
    // Inclusive at both ends, because `bounded(n)` gives 0..n-1. For example, `between(18, 62)` is
    // 18 plus 0..44, which is 18..62.
    int between(int lowest, int highest) { return lowest + random_.bounded(highest - lowest + 1); }
    // Half-open: the result is in [lowest, highest), because `generateDouble` is below 1.
    double between(double lowest, double highest) {
        return lowest + random_.generateDouble() * (highest - lowest);
    }
    template <class T, size_t N>
    T pick(const T (&choices)[N]) {
        return choices[random_.bounded(static_cast<int>(N))];
    }
    // The chance is drawn first. A miss takes one draw and a hit takes two, and a hit returns the
    // code (`.first`) of a uniformly picked option.
    std::optional<int> maybeCode(const QString& list, double probability) {
        const auto& options = ManagedFields::options(list);
        if (!chance(probability)) return std::nullopt;
        return options[random_.bounded(static_cast<int>(options.size()))].first;
    }
    // The count is drawn in 0..`most`. Codes already picked are drawn again, so the number of
    // draws this takes varies.
    QList<int> someCodes(const QString& list, int most) {
        QList<int> codes;
        const auto& options = ManagedFields::options(list);
        for (int count = between(0, most); codes.size() < count;) {
            const int code = options[random_.bounded(static_cast<int>(options.size()))].first;
            if (!codes.contains(code)) codes << code;
        }
        return codes;
    }
    quint64 next() { return random_.generate64(); }

private:
    QRandomGenerator random_;
};

// The square root of a uniform value spreads points evenly over the disc instead of crowding them
// at the centre. `radius` is in metres. A degree of longitude shrinks by cos(latitude), so the
// east offset is divided by that as well. For example, 15000 m due north adds 15000/111320 ≈
// 0.135° of latitude.
Coordinate positionNear(SeedRandom& random, const Coordinate& centre, double radius) {
    const double distance = radius * std::sqrt(random.between(0.0, 1.0));
    const double bearing = random.between(0.0, 2 * M_PI);
    return {centre.latitude + distance * std::cos(bearing) / metresPerDegree,
            centre.longitude + distance * std::sin(bearing) /
                                   (metresPerDegree * std::cos(qDegreesToRadians(centre.latitude)))};
}

// Goes back `age` years and then 1 to 360 more days, so the member has already turned `age` and
// has not yet turned `age`+1. The date follows today's date, so the seed fixes ages but not
// birthdays.
Date birthdayForAge(SeedRandom& random, int age) {
    const QDate today = QDate::currentDate();
    const QDate birthday = today.addYears(-age).addDays(-random.between(1, 360));
    return Date::fromQDateTime(birthday.startOfDay(Qt::UTC));
}

// Expects `displayName` and `profileID` to be set already, because the social handles are built
// from them. Two of the ten about texts are empty, so about one member in five has no about text.
void fillProfile(Member& member, SeedRandom& random) {
    member.aboutMe = QString::fromUtf8(random.pick(aboutTexts));
    member.showAge = random.chance(0.85);
    member.showDistance = random.chance(0.85);
    if (random.chance(0.7)) member.heightInCm = random.between(158, 200);
    // Draws whole kilograms from 55 to 110 and stores them in grams.
    if (random.chance(0.6)) member.weightInGrams = random.between(55, 110) * 1000.0;
    member.bodyType = random.maybeCode("bodyType", 0.7);
    member.ethnicity = random.maybeCode("ethnicity", 0.7);
    member.relationshipStatus = random.maybeCode("relationshipStatus", 0.6);
    member.lookingFor = random.someCodes("lookingFor", 3);
    member.tribes = random.someCodes("tovrinTribes", 2);
    if (random.chance(0.2))
        member.socialNetworks.insert("instagram", member.displayName.toLower() + "_photos");
    if (random.chance(0.15))
        member.socialNetworks.insert("twitter", member.displayName.toLower() + member.profileID);
}

// The lambda keeps its own copy of `seed`, so the painter can run whenever the store first needs
// the picture. The key joins that seed with the profile ID.
void givePortrait(Member& member, MediaStore& media, quint64 seed) {
    member.mediaHash = media.addDrawnPhoto(QStringLiteral("portrait:%1:%2").arg(seed).arg(member.profileID),
                                           [seed] { return PhotoPainter::portrait(seed); });
}

// A few saved phrases and chat photos (drawn when first asked for), so that a member's first
// sign-in brings them. They come from a generator of the member's own, so the rest of the world
// stays as the seed made it before members had them.
void giveChatMaterial(Member& member, MediaStore& media, quint64 seed, Date now) {
    SeedRandom random(seed);
    // `index` counts draws, not phrases. A repeated text is skipped, but it still uses up an
    // index, so IDs can leave gaps, such as p0 then p2. Timestamps are whole days before `now`:
    // with 3 phrases, index 0 is 3 days back and index 2 is 1 day back.
    const int phraseCount = random.between(2, 4);
    for (int index = 0; member.phrases.size() < phraseCount; ++index) {
        const QString text = QString::fromUtf8(random.pick(phraseTexts));
        if (std::any_of(member.phrases.begin(), member.phrases.end(),
                        [&](const SavedPhrase& phrase) { return phrase.text == text; }))
            continue;
        member.phrases.append(
            {QStringLiteral("seed%1p%2").arg(member.profileID).arg(index), text,
             now.addingTimeInterval(-86400.0 * (phraseCount - index)).millisecondsSince1970()});
    }
    const int photoCount = random.between(2, 3);
    for (int index = 0; index < photoCount; ++index) {
        // Each chat photo's seed comes from this member's own generator, which keeps the photos
        // reproducible per member.
        const quint64 photoSeed = random.next();
        member.chatPhotos << media.addDrawnPhoto(
            QStringLiteral("snapshot:%1:%2").arg(photoSeed).arg(member.profileID),
            [photoSeed] { return PhotoPainter::snapshot(photoSeed); });
    }
}

// Some members give a Facebook handle. A generator of the member's own decides, so the rest of the
// world stays as the seed made it before members had one.
void giveFacebookHandle(Member& member, quint64 seed) {
    SeedRandom random(seed);
    // This draw is the only one from the member's own generator, so about 15 % of members get a
    // handle of the form "name.profileID".
    if (random.chance(0.15))
        member.socialNetworks.insert("facebook", member.displayName.toLower() + "." + member.profileID);
}

// The demo member fills in every attribute and all three networks, so that one profile shows every
// row of a profile page. Fixed values: the seed's generator is not asked.
void completeDemoProfile(Member& demo) {
    // Called after `fillProfile`, and overwrites every value that function drew.
    demo.aboutMe = QStringLiteral("Showing the sandbox around. Coffee, long walks and good playlists.");
    demo.showAge = true;
    demo.showDistance = true;
    demo.heightInCm = 181;
    demo.weightInGrams = 76000;
    demo.bodyType = 4;
    demo.ethnicity = 5;
    demo.relationshipStatus = 1;
    demo.lookingFor = {2, 4, 3};
    demo.tribes = {5, 8};
    const QString handle = demo.displayName.toLower();
    // Replaces any networks drawn earlier, so the demo member always has exactly these three.
    demo.socialNetworks = {{"twitter", handle + "_tovrin"},
                           {"facebook", handle + ".sandbox"},
                           {"instagram", handle + "_photos"}};
}

// The nearest and the farthest of the members online, then of those offline; the members the
// sandbox runs are left to the chats.
void giveDemoFavorites(World& world, const SandboxOptions& options, Date now) {
    // The demo member is found by email. If two members shared it, the last one visited would win.
    auto& members = world.members();
    Member* demo = nullptr;
    for (auto& [id, member] : members) {
        if (member.email == WorldSeed::demoEmail) demo = &member;
    }
    // Without a demo member nothing is given.
    if (!demo) return;
    // Online members are handled before offline ones, so when the limit is small the online picks
    // take the places first.
    for (const bool online : {true, false}) {
        std::vector<std::pair<double, QString>> byDistance;
        for (const auto& [id, member] : members) {
            if (&member == demo || member.isAnswering || member.isOnline(now) != online) continue;
            byDistance.emplace_back(Geohash::distance(demo->position, member.position), id);
        }
        if (byDistance.empty()) continue;
        // Pairs sort by distance, and ties sort by ID, so the front is the nearest member and the
        // back is the farthest.
        std::sort(byDistance.begin(), byDistance.end());
        for (const QString& id : {byDistance.front().second, byDistance.back().second}) {
            // With a single candidate, front and back are the same ID, and the `contains` check
            // adds it only once. At most four favorites come from this function, and fewer if
            // `favoritesLimit` is lower.
            if (!demo->favorites.contains(id) && demo->favorites.size() < options.favoritesLimit)
                demo->favorites << id;
        }
    }
}

}  // namespace

QString WorldSeed::emailForProfileID(const QString& profileID) {
    return QStringLiteral("member%1@tovrin.test").arg(profileID);
}

void WorldSeed::populate(World& world, MediaStore& media, const SandboxOptions& options) {
    SeedRandom random(options.seed);
    const Date now = Date::now();
    // One pass per member, and every draw happens in the order written. That order is what makes a
    // given seed always produce the same world.
    for (int index = 0; index < options.memberCount; ++index) {
        Member member;
        // The ID is taken before `addMember`, because the email, the keys and the handles below
        // are built from it.
        member.profileID = world.nextProfileID();
        member.displayName = QString::fromUtf8(random.pick(names));
        member.birthday = birthdayForAge(random, random.between(18, 62));
        fillProfile(member, random);
        const bool isDemo = index == 0;
        // Answering members are indices 1 to `answeringMemberCount`. If that count is at least
        // `memberCount`, every member except the demo member answers.
        member.isAnswering = index >= 1 && index <= options.answeringMemberCount;
        member.email = isDemo ? demoEmail : emailForProfileID(member.profileID);
        // Answering members get a random password, so only the other members share
        // `memberPassword`.
        member.password = member.isAnswering ? World::randomToken() : memberPassword;
        member.xmppToken = World::randomToken();
        member.position =
            isDemo ? options.defaultPosition
                   : positionNear(random, options.defaultPosition, member.isAnswering ? 500 : 15000);
        // The 25 % draw happens only for ordinary members, because `||` stops early for the
        // others. An online member was last seen 0 to 300 s ago, which is inside the 10-minute
        // online window. An offline member was last seen between 900 s and 14 days ago, which is
        // outside it.
        const bool online = member.isAnswering || isDemo || random.chance(0.25);
        member.lastSeen =
            now.addingTimeInterval(online ? -random.between(0, 300) : -random.between(900, 14 * 86400));
        // Drawn for every member, whether or not a portrait follows. The 90 % chance is drawn only
        // for ordinary members.
        const quint64 photoSeed = random.next();
        if (isDemo || member.isAnswering || random.chance(0.9)) givePortrait(member, media, photoSeed);
        // Both side generators are seeded from the world seed combined with a value of this
        // member's own, so they never draw from `random`.
        giveChatMaterial(member, media, options.seed ^ (photoSeed * 0x9E3779B97F4A7C15ull), now);
        giveFacebookHandle(member, options.seed ^ (member.profileID.toULongLong() * 0xC2B2AE3D27D4EB4Full));
        // Runs last, so the demo member's fixed profile overrides both the drawn profile and any
        // Facebook handle.
        if (isDemo) completeDemoProfile(member);
        world.addMember(std::move(member));
    }
    // Runs after the loop, because the picks compare the demo member with every other member.
    if (options.demoFavorites) giveDemoFavorites(world, options, now);
}

}  // namespace tovrin::sandbox
