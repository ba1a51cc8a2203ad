package com.acme.calls;

import java.util.Iterator;
import java.util.List;

/** Not a collection, but walkable: it has iterator() and no size(). */
public class Bag implements Iterable<String> {
    @Override
    public Iterator<String> iterator() {
        return List.of("red", "green", "blue").iterator();
    }
}
