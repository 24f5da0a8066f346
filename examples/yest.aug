S01 1834: Slavery is abolished across most of the British Empire.
S01 1981: MTV begins broadcasting.
S02 1939: Einstein signs a letter to Roosevelt about the atomic bomb.
S02 1990: Iraq invades Kuwait.
S03 1492: Columbus sets sail from Palos in Spain.
S04 1914: Britain declares war on Germany.
S05 1858: The first transatlantic telegraph cable is completed.
S06 1945: An atomic bomb destroys Hiroshima.
S06 1991: Tim Berners-Lee posts a public summary of the World Wide Web.
S07 1974: Philippe Petit walks a wire between the Twin Towers.
S08 1974: Richard Nixon announces his resignation.
S09 1945: An atomic bomb is dropped on Nagasaki.
S10 1846: The Smithsonian Institution is founded.
S11 1999: A total eclipse of the Sun crosses Europe.
S12 1981: IBM introduces its Personal Computer.
S13 1961: East Germany begins building the Berlin Wall.
S14 1947: Pakistan becomes independent.
S15 1947: India becomes independent.
S15 1969: The Woodstock festival opens.
S16 1977: Elvis Presley dies at Graceland.
S17 1807: Fulton's steamboat leaves New York for Albany.
S18 1920: Tennessee ratifies the 19th Amendment, giving women the vote.
S19 1839: France gives the daguerreotype process freely to the world.
S20 1977: Voyager 2 is launched.
S21 1911: The Mona Lisa is stolen from the Louvre.
S21 1959: Hawaii becomes the 50th US state.
S22 1864: The first Geneva Convention is signed.
S23 1939: Germany and the Soviet Union sign a pact of non-aggression.
S24 AD 79: Vesuvius erupts and buries Pompeii, by the traditional date.
S24 2006: Astronomers reclassify Pluto as a dwarf planet.
S25 1944: Paris is liberated.
S26 1920: The Nineteenth Amendment gives American women the vote.
S27 1859: Edwin Drake strikes oil in Pennsylvania.
S27 1883: Krakatoa explodes in a series of huge eruptions.
S28 1963: Martin Luther King Jr. delivers "I Have a Dream".
S29 1949: The Soviet Union tests its first atomic bomb.
S30 1963: The hotline between Washington and Moscow goes into service.
S31 1997: Diana, Princess of Wales, dies in a car crash in Paris.
B01 Herman Melville, novelist (1819)
B02 James Baldwin, writer (1924)
B03 P. D. James, crime writer (1920)
B03 Martha Stewart, businesswoman (1941)
B04 Percy Bysshe Shelley, poet (1792)
B04 Louis Armstrong, jazz trumpeter (1901)
B04 Barack Obama, US president (1961)
B05 Guy de Maupassant, writer (1850)
B05 Neil Armstrong, astronaut (1930)
B06 Alfred Tennyson, poet (1809)
B07 Mata Hari, dancer and spy (1876)
B08 Dustin Hoffman, actor (1937)
B08 Roger Federer, tennis player (1981)
B09 Tove Jansson, author of the Moomin books (1914)
B09 Whitney Houston, singer (1963)
B10 Herbert Hoover, US president (1874)
B11 Enid Blyton, children's author (1897)
B11 Steve Wozniak, co-founder of Apple (1950)
B12 Cecil B. DeMille, film director (1881)
B12 Erwin Schrodinger, physicist (1887)
B13 Annie Oakley, sharpshooter (1860)
B13 Alfred Hitchcock, film director (1899)
B14 John Galsworthy, novelist (1867)
B15 Napoleon Bonaparte, French emperor (1769)
B16 Charles Bukowski, writer (1920)
B16 Madonna, singer (1958)
B17 Davy Crockett, frontiersman (1786)
B17 Robert De Niro, actor (1943)
B18 Virginia Dare, first English child born in America (1587)
B18 Robert Redford, actor (1936)
B19 Orville Wright, aviation pioneer (1871)
B19 Coco Chanel, fashion designer (1883)
B19 Bill Clinton, US president (1946)
B20 Benjamin Harrison, US president (1833)
B20 H. P. Lovecraft, writer (1890)
B21 Count Basie, bandleader (1904)
B22 Claude Debussy, composer (1862)
B22 Ray Bradbury, writer (1920)
B23 Louis XVI, king of France (1754)
B23 Gene Kelly, dancer and actor (1912)
B24 Jorge Luis Borges, writer (1899)
B25 Ivan the Terrible, tsar of Russia (1530)
B25 Leonard Bernstein, composer and conductor (1918)
B26 Antoine Lavoisier, chemist (1743)
B26 Mother Teresa, missionary (1910)
B27 Georg Wilhelm Friedrich Hegel, philosopher (1770)
B28 Johann Wolfgang von Goethe, writer (1749)
B29 John Locke, philosopher (1632)
B29 Ingrid Bergman, actress (1915)
B29 Michael Jackson, singer (1958)
B30 Mary Shelley, author of "Frankenstein" (1797)
B30 Ernest Rutherford, physicist (1871)
B30 Warren Buffett, investor (1930)
B31 Caligula, Roman emperor (AD 12)
B31 Maria Montessori, educator (1870)
z
