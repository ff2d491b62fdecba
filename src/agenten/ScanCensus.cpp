/*
 * Counts the distinct bonds that agents' lists name and merges the agents they connect into
 * groups. Each worker's share gathers entries, pairs named from both sides and pairs with an
 * unscanned agent while lists are counted. FinishCensus then files the unscanned agents' own lists
 * into the first share and folds the other taken shares into it. A share must be started before
 * anything is counted into it, and joining comes last because it changes the first share.
 */
#include "ScanCensus.h"

#include <algorithm>

#include "TBaseShape.h"

namespace agenten {

void TCensusShare::Start(std::int32_t n)
{
    Taken = true;
    Groups.Reset(n);
    Named = 0;
    Both = 0;
    Outside.clear();
}

void CountPairs(const TCensusView& view, TCensusShare& share, std::int32_t s, const std::int32_t* partners,
                std::size_t found)
{
    // Partners ascend, so this is how many have an index below s. Mutual pairs are counted only
    // from their higher agent: s = 5 with partners 2 and 9 gives lower = 1.
    const auto lower = static_cast<std::size_t>(std::lower_bound(partners, partners + found, s) - partners);
    std::int64_t named = 0, both = 0;
    // Agents off the grid are few: most agents' partners were all scanned.
    bool allScanned = view.AllScanned;
    if (!allScanned) {
        std::size_t scanned = 0;
        // Adds the flags up, so each must be exactly 0 or 1.
        for (std::size_t k = 0; k < found; ++k) scanned += view.Scanned[partners[k]];
        allScanned = scanned == found;
    }
    if (allScanned && view.EqualReds) {
        named = static_cast<std::int64_t>(found);
        both = static_cast<std::int64_t>(lower);
    } else {
        const std::int32_t A = view.Attach[s];
        for (std::size_t k = 0; k < found; ++k) {
            const std::int32_t i = partners[k];
            if (!allScanned && view.Scanned[i] == 0) {
                share.Outside.emplace_back(std::min(s, i), std::max(s, i));
                // An unscanned lower partner makes no CountPairs call of its own to join the pair,
                // so it is joined here.
                if (k < lower) share.Groups.Join(s, i);
                continue;
            }
            ++named;
            if (k >= lower) continue;
            const std::int32_t theirs = view.Attach[i];
            // Asks whether i names s back, so it is i's distance that counts; with equal distances
            // the answer is already yes. If not, i never joins the pair, and s must.
            if (view.EqualReds || theirs == A ||
                WithinAttach(static_cast<std::int64_t>(view.X[s]) - view.X[i],
                             static_cast<std::int64_t>(view.Y[s]) - view.Y[i], theirs))
                ++both;
            else
                share.Groups.Join(s, i);
        }
    }
    // A lower partner that names this agent too counted the pair and joined it; the higher
    // ones are joined here.
    share.Named += named;
    share.Both += both;
    share.Groups.JoinAll(s, partners + lower, found - lower);
}

void CountLinks(const TCensusView& view, TCensusShare& share, std::int32_t s, const std::vector<std::int32_t>& links)
{
    auto named = static_cast<std::int64_t>(links.size());
    if (!view.AllScanned)
        for (const std::int32_t t : links)
            if (view.Scanned[t] == 0) {
                --named;
                share.Outside.emplace_back(std::min(s, t), std::max(s, t));
            }
    share.Named += named;
    share.Groups.JoinAll(s, links.data(), links.size());
}

void FileOlderLists(const TAgentList& list, std::int32_t u, TCensusShare& share)
{
    const std::int32_t n = list.Count();
    for (const auto* named : {&list[u].Pairs, &list[u].Links}) {
        // Older lists may hold indices outside the present list or the agent itself; those are not
        // filed as pairs.
        for (const std::int32_t x : *named)
            if (x >= 0 && x < n && x != u) share.Outside.emplace_back(std::min(u, x), std::max(u, x));
        share.Groups.JoinAll(u, named->data(), named->size());
    }
}

TBondCensus JoinShares(std::vector<TCensusShare*>& shares)
{
    TCensusShare& all = *shares.front();
    for (std::size_t k = 1; k < shares.size(); ++k) {
        TCensusShare& share = *shares[k];
        if (!share.Taken) continue;
        all.Groups.Absorb(share.Groups);
        all.Named += share.Named;
        all.Both += share.Both;
        all.Outside.insert(all.Outside.end(), share.Outside.begin(), share.Outside.end());
    }
    // Both ends may have filed the same pair, and unique drops only adjacent repeats, hence the
    // sort.
    std::sort(all.Outside.begin(), all.Outside.end());
    const auto outside = std::unique(all.Outside.begin(), all.Outside.end()) - all.Outside.begin();
    // A pair named both ways adds two to Named and one to Both, leaving one bond: Named 6, Both 3
    // and one outside pair make 4.
    return {all.Named - all.Both + outside, all.Groups.Summary(), all.Groups.InClusters()};
}

TBondCensus FinishCensus(const TAgentList& list, const TCensusView& view, std::vector<TCensusShare*>& shares)
{
    if (!view.AllScanned)
        for (std::int32_t u = 0; u < list.Count(); ++u)
            if (view.Scanned[u] == 0) FileOlderLists(list, u, *shares.front());
    return JoinShares(shares);
}

} // namespace agenten
