-- Pictures: one business licence picture per clinic.

CREATE TABLE img_bs (
    shopid INTEGER NOT NULL PRIMARY KEY,
    img BYTEA
);
