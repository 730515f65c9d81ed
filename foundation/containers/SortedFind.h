#pragma once
// The binary search of the sorted string lists: the position of the first item that compares
// equal to the key (the last one when duplicates are accepted), or where the key would go.

// `compareAt(i)` compares item i with the key (<0, 0, >0).
template <class F> bool SortedListFind(int count, bool acceptDuplicates, F&& compareAt, int& index) {
    bool found = false;
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareAt(mid);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (!acceptDuplicates) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}
