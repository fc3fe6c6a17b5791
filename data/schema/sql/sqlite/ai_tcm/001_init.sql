-- Knowledge data read by every workstation: syndromes with their scoring
-- rules, the formulas of a syndrome, formula adjustments, herb groups.

CREATE TABLE syn (
    ID INTEGER PRIMARY KEY,
    Name TEXT,
    "OR" TEXT,
    Weight TEXT,
    SymIdStr TEXT,
    DifferentialDiagnosisIdStr TEXT,
    CardinalSymptomIdStr TEXT,
    SymModIdStr TEXT,
    Dep1 TEXT,
    Dep2 TEXT,
    HintContent TEXT,
    NegativeSymIdStr TEXT,
    DecWeightSymIdStr TEXT,
    MatchModFlag TEXT,
    ModPreIdStr TEXT,
    Tre TEXT,
    Pre TEXT,
    AcuId INTEGER,
    reference TEXT,
    IsOpen INTEGER
);
CREATE INDEX ix_syn_open ON syn (IsOpen, ID);

CREATE TABLE syn_pre (
    synid INTEGER,
    preid INTEGER,
    prename TEXT
);
CREATE INDEX ix_syn_pre_syn ON syn_pre (synid);

CREATE TABLE pre (
    preid INTEGER PRIMARY KEY,
    herbIds TEXT,
    useway TEXT
);

CREATE TABLE pre_adjust (
    synId INTEGER,
    Type INTEGER,
    symid TEXT,
    symName TEXT,
    herIds TEXT,
    preId TEXT,
    preName TEXT,
    delHerb TEXT
);
CREATE INDEX ix_pre_adjust_syn ON pre_adjust (synId, Type);

CREATE TABLE pre_herb_grp (
    id INTEGER PRIMARY KEY,
    symId INTEGER,
    type INTEGER,
    symLen INTEGER,
    syn TEXT,
    pre TEXT,
    preSub TEXT,
    herIds TEXT,
    herIdsSub TEXT,
    ids TEXT,
    idsNum TEXT,
    PreGrpNum TEXT,
    author TEXT,
    acuIds TEXT,
    acuUseway TEXT
);
CREATE INDEX ix_pre_herb_grp_sym ON pre_herb_grp (symId, type);
